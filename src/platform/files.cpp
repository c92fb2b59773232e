/*
 * Gives the conversion its file access twice over, once on the Windows calls and once on POSIX,
 * with the same results for the caller. Input is opened, read in pieces and closed. Output goes
 * through create, write and commit in that order: the data grows in a temporary file beside the
 * target, and commit closes it and renames it over the target. Until then discard, which the
 * destructor also calls, takes the temporary file away.
 */
#include "files.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>
#include <shellapi.h>
#else
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace wsadnik::platform {

namespace {

bool isSeparator(char c)
{
#ifdef _WIN32
    return c == '\\' || c == '/';
#else
    return c == '/';
#endif
}

// Unique within the process and unlikely across processes converting the
// same kind at once; the file is created exclusively anyway.
std::string temporaryName(const std::string& finalPath, int attempt)
{
    // The counter separates calls that fall on the same clock tick. For out.txt the name may be
    // out.txt.1a2b3c4d-2-0.tmp: the low 32 bits of the clock, the counter in hex, the attempt. The
    // suffix stays well under 64 characters.
    static std::atomic<unsigned> counter{0};
    const auto ticks = static_cast<unsigned long long>(
        std::chrono::steady_clock::now().time_since_epoch().count());
    char suffix[64];
    std::snprintf(suffix, sizeof suffix, ".%llx-%x-%d.tmp", ticks & 0xFFFFFFFFull,
                  counter.fetch_add(1), attempt);
    return finalPath + suffix;
}

#ifdef _WIN32
std::wstring wide(const std::string& utf8)
{
    // The converter treats a length of 0 as an error, so empty text is answered here. Otherwise
    // the first call measures and the second one fills; with the length given, no terminator is
    // counted.
    if (utf8.empty())
        return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()),
                                      nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
    return out;
}

std::string narrow(const std::wstring& text)
{
    if (text.empty())
        return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                      nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n,
                        nullptr, nullptr);
    return out;
}
#endif

}  // namespace

std::string joinPath(std::string_view folder, std::string_view name)
{
    std::string path(folder);
    // An empty folder gives the bare name, not a path at the root. /data and a.txt give
    // /data/a.txt; / and a.txt give /a.txt.
    if (!path.empty() && !isSeparator(path.back()))
        path.push_back(kSeparator);
    path.append(name);
    return path;
}

#ifdef _WIN32

std::string applicationFolder()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        // A path cut short returns the full buffer size, so only a smaller count proves that it
        // fitted; otherwise the buffer doubles, from 260 to 520 and on. A failed call returns 0
        // and ends in an empty folder.
        if (n < path.size()) {
            path.resize(n);
            break;
        }
        path.resize(path.size() * 2);
    }
    std::string folder = narrow(path.substr(0, path.find_last_of(L"\\/")));
    // C:\app.exe is cut to C:, which would mean the current folder of that drive and not its root.
    if (folder.size() == 2 && folder[1] == ':')
        folder.push_back('\\');  // a drive root keeps its separator
    return folder;
}

std::vector<std::string> commandLineArguments(int, char**)
{
    int count = 0;
    wchar_t** wideArgs = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> args;
    for (int i = 0; wideArgs && i < count; ++i)
        args.push_back(narrow(wideArgs[i]));
    // The array and its strings are one block, freed by one call; each string has been copied by
    // then.
    LocalFree(wideArgs);
    return args;
}

bool isFolder(const std::string& path)
{
    const DWORD attributes = GetFileAttributesW(wide(path).c_str());
    // The failure value has all bits set, so without the first test a missing path would pass for
    // a folder.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool isReadOnlyFile(const std::string& path)
{
    const DWORD attributes = GetFileAttributesW(wide(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY)
        && (attributes & FILE_ATTRIBUTE_READONLY);
}

InputFile::~InputFile() { close(); }

InputFile::Status InputFile::open(const std::string& path)
{
    close();
    // Asked beforehand, because CreateFileW without backup semantics fails on a folder just as on
    // a missing file.
    if (isFolder(path))
        return Status::IsFolder;
    // Sharing for reading only: others may read the file meanwhile, but not write or delete it,
    // and a file already open for writing elsewhere is refused.
    HANDLE handle = CreateFileW(wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return Status::CannotOpen;
    // Pipes, consoles and the like open by name too, but are not disk files.
    if (GetFileType(handle) != FILE_TYPE_DISK) {
        CloseHandle(handle);
        return Status::CannotOpen;
    }
    m_handle = handle;
    return Status::Open;
}

std::ptrdiff_t InputFile::read(char* buf, std::size_t size)
{
    DWORD got = 0;
    // The call counts in 32 bits, so one read asks for at most 1 GiB; the caller must expect fewer
    // bytes than it asked for.
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
    if (!ReadFile(static_cast<HANDLE>(m_handle), buf, want, &got, nullptr))
        return -1;
    return static_cast<std::ptrdiff_t>(got);
}

void InputFile::close()
{
    if (m_handle) {
        CloseHandle(static_cast<HANDLE>(m_handle));
        m_handle = nullptr;
    }
}

ReplacementFile::~ReplacementFile() { discard(); }

bool ReplacementFile::create(const std::string& finalPath)
{
    // An object used again first drops its uncommitted file.
    discard();
    m_finalPath = finalPath;
    for (int attempt = 0; attempt < 16; ++attempt) {
        std::string temp = temporaryName(finalPath, attempt);
        HANDLE handle = CreateFileW(wide(temp).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle != INVALID_HANDLE_VALUE) {
            m_handle = handle;
            m_tempPath = std::move(temp);
            return true;
        }
        // Only a taken name is worth another attempt; a missing folder or a denied right would
        // fail the same way 16 times.
        if (GetLastError() != ERROR_FILE_EXISTS)
            return false;
    }
    return false;
}

bool ReplacementFile::write(const char* data, std::size_t size)
{
    // A write may take only part of the data, so the loop goes on from where it stopped: 3 GiB
    // takes at least three rounds. Size 0 succeeds at once. After a failure the temporary file
    // stays until discard or commit.
    while (size > 0) {
        DWORD done = 0;
        const DWORD want = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
        if (!WriteFile(static_cast<HANDLE>(m_handle), data, want, &done, nullptr) || done == 0)
            return false;
        data += done;
        size -= done;
    }
    return true;
}

bool ReplacementFile::commit()
{
    if (!m_handle)
        return false;
    // The file was opened without sharing, so it must be closed before it can be renamed. The
    // handle is cleared at once, so that a later discard does not close it again.
    const bool closed = CloseHandle(static_cast<HANDLE>(m_handle));
    m_handle = nullptr;
    if (!closed || !MoveFileExW(wide(m_tempPath).c_str(), wide(m_finalPath).c_str(),
                                MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        DeleteFileW(wide(m_tempPath).c_str());
        m_tempPath.clear();
        return false;
    }
    m_tempPath.clear();
    return true;
}

void ReplacementFile::discard()
{
    if (m_handle) {
        CloseHandle(static_cast<HANDLE>(m_handle));
        m_handle = nullptr;
    }
    // Deleting comes after closing for the same reason. The empty name marks that nothing is left
    // to remove.
    if (!m_tempPath.empty()) {
        DeleteFileW(wide(m_tempPath).c_str());
        m_tempPath.clear();
    }
}

#else

std::string applicationFolder()
{
    std::string path(PATH_MAX, '\0');
    const ssize_t n = readlink("/proc/self/exe", path.data(), path.size());
    if (n <= 0)
        return ".";
    // readlink adds no terminator, so the count it returns sets the length. /opt/app/run gives
    // /opt/app, and /run gives /.
    path.resize(static_cast<std::size_t>(n));
    const std::size_t slash = path.find_last_of('/');
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::vector<std::string> commandLineArguments(int argc, char** argv)
{
    return std::vector<std::string>(argv, argv + argc);
}

bool isFolder(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool isReadOnlyFile(const std::string& path)
{
    struct stat info {};
    // Read-only means that no one has a write bit: mode 0444 counts, 0644 does not.
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)
        && (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

InputFile::~InputFile() { close(); }

InputFile::Status InputFile::open(const std::string& path)
{
    close();
    // Non-blocking, so that a FIFO without a writer cannot hang the open.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return isFolder(path) ? Status::IsFolder : Status::CannotOpen;
    struct stat info {};
    // Asks about the descriptor and not the path, so the answer holds for what was really opened,
    // even if the name has since been given to another file.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        // info starts zeroed, so a failed fstat is no folder and ends as CannotOpen.
        return S_ISDIR(info.st_mode) ? Status::IsFolder : Status::CannotOpen;
    }
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0)
        fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
#ifdef POSIX_FADV_SEQUENTIAL
    posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
#endif
    m_fd = fd;
    return Status::Open;
}

std::ptrdiff_t InputFile::read(char* buf, std::size_t size)
{
    for (;;) {
        const ssize_t n = ::read(m_fd, buf, size);
        // A signal can interrupt the read before any byte arrives; that is no read failure, and
        // the call is repeated.
        if (n >= 0 || errno != EINTR)
            return n;
    }
}

void InputFile::close()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

ReplacementFile::~ReplacementFile() { discard(); }

bool ReplacementFile::create(const std::string& finalPath)
{
    discard();
    m_finalPath = finalPath;
    for (int attempt = 0; attempt < 16; ++attempt) {
        std::string temp = temporaryName(finalPath, attempt);
        // 0666 under the umask: the same mode a plainly created file gets.
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            m_fd = fd;
            m_tempPath = std::move(temp);
            return true;
        }
        // O_EXCL reports a taken name as EEXIST, the one error that another name can cure.
        if (errno != EEXIST)
            return false;
    }
    return false;
}

bool ReplacementFile::write(const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(m_fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool ReplacementFile::commit()
{
    if (m_fd < 0)
        return false;
    // Some file systems report a failed write only at close, so its result decides whether the
    // earlier file may be replaced. The descriptor is given up either way.
    const bool closed = ::close(m_fd) == 0;
    m_fd = -1;
    // Both names lie in one folder, so the rename stays within one file system and replaces the
    // target in a single step.
    if (!closed || std::rename(m_tempPath.c_str(), m_finalPath.c_str()) != 0) {
        ::unlink(m_tempPath.c_str());
        m_tempPath.clear();
        return false;
    }
    m_tempPath.clear();
    return true;
}

void ReplacementFile::discard()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_tempPath.empty()) {
        ::unlink(m_tempPath.c_str());
        m_tempPath.clear();
    }
}

#endif

}  // namespace wsadnik::platform

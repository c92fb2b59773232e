#include "files.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <utility>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <shellapi.h>
#else
#include <cerrno>
#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace wsadnik::platform {

namespace {

std::atomic<int> g_faults[3];

std::atomic<int> g_hookAt;
std::function<void()> g_hook;

bool countDown(std::atomic<int>& left)
{
    int n = left.load();
    while (n > 0 && !left.compare_exchange_weak(n, n - 1)) {
    }
    return n == 1;
}

// Whether a test asked this call to fail.
bool faultNow(FileOperation operation)
{
    if (operation == FileOperation::Rename && countDown(g_hookAt))
        std::exchange(g_hook, nullptr)();
    return countDown(g_faults[static_cast<int>(operation)]);
}

#ifdef _WIN32
constexpr std::string_view kSeparators = "\\/";
#else
constexpr std::string_view kSeparators = "/";
#endif

bool isSeparator(char c) { return kSeparators.find(c) != std::string_view::npos; }

std::string_view fileNameOf(std::string_view path)
{
    const std::size_t slash = path.find_last_of(kSeparators);
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string folderOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of(kSeparators);
    if (slash == std::string::npos)
        return ".";
    if (slash == 0 || path[slash - 1] == ':')
        return path.substr(0, slash + 1);  // a root keeps its separator
    return path.substr(0, slash);
}

// The files a run makes beside a batch file carry this mark, so that the next
// run in the folder can remove what a killed one left: a temporary file, or
// an earlier batch file kept while a set of files is put in place.
constexpr std::string_view kMark = ".wsadnik-";
constexpr std::string_view kTempEnd = ".tmp";
constexpr std::string_view kBackupEnd = ".bak";

unsigned processNumber();

std::string leftoverName(std::string_view fileName, std::string_view end)
{
    static std::atomic<unsigned> counter{0};
    const auto ticks = static_cast<unsigned long long>(
        std::chrono::steady_clock::now().time_since_epoch().count());
    char middle[64];
    std::snprintf(middle, sizeof middle, "%x-%x-%llx", processNumber(), counter.fetch_add(1),
                  ticks & 0xFFFFFFFFull);
    std::string name = ".";
    name.append(fileName).append(kMark).append(middle).append(end);
    return name;
}

bool isLeftover(std::string_view name, std::string_view end)
{
    return name.starts_with('.') && name.ends_with(end) && name.find(kMark) != std::string_view::npos;
}

enum class Target { Missing, Replaceable, Refused };

}  // namespace

void failFileOperation(FileOperation operation, int nth)
{
    g_faults[static_cast<int>(operation)].store(nth);
}

void beforeRename(int nth, std::function<void()> hook)
{
    g_hook = std::move(hook);
    g_hookAt.store(g_hook ? nth : 0);
}

std::string joinPath(std::string_view folder, std::string_view name)
{
    std::string path(folder);
    if (!path.empty() && !isSeparator(path.back()))
        path.push_back(kSeparator);
    path.append(name);
    return path;
}

// What commitAll does, with the platform's primitives; a friend of
// ReplacementFile.
struct Commit {
    static void startWriting(ReplacementFile& file);
    static bool sync(ReplacementFile& file);
    static bool close(ReplacementFile& file);
    static CommitResult run(std::span<ReplacementFile* const> files);
    static void rollBack(std::span<ReplacementFile* const> files);
};

#ifdef _WIN32

namespace {

unsigned processNumber() { return static_cast<unsigned>(GetCurrentProcessId()); }

std::wstring wide(const std::string& utf8)
{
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

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// A handle that names the file without reading or writing it.
HANDLE openForQuery(const std::string& path)
{
    return CreateFileW(wide(path).c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                       FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// A symbolic link keeps pointing at the batch file: the link's target is
// what gets replaced.
std::string resolveLinks(const std::string& path)
{
    const DWORD attributes = GetFileAttributesW(wide(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return path;
    const HANDLE handle = openForQuery(path);
    if (handle == INVALID_HANDLE_VALUE)
        return path;
    std::wstring final(MAX_PATH, L'\0');
    DWORD n = GetFinalPathNameByHandleW(handle, final.data(), static_cast<DWORD>(final.size()),
                                        FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (n >= final.size()) {
        final.resize(n + 1);
        n = GetFinalPathNameByHandleW(handle, final.data(), static_cast<DWORD>(final.size()),
                                      FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    }
    CloseHandle(handle);
    if (n == 0 || n >= final.size())
        return path;
    final.resize(n);
    if (final.starts_with(L"\\\\?\\UNC\\"))
        final = L"\\\\" + final.substr(8);
    else if (final.starts_with(L"\\\\?\\"))
        final = final.substr(4);
    return narrow(final);
}

// Read-only is the attribute, which holds for administrators too, or a file
// this user may not write.
Target judgeTarget(const std::string& path)
{
    const DWORD attributes = GetFileAttributesW(wide(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? Target::Missing
                                                                              : Target::Refused;
    }
    if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY))
        return Target::Refused;
    const HANDLE handle = CreateFileW(wide(path).c_str(), GENERIC_WRITE, kShareAll, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return Target::Refused;
    const bool disk = GetFileType(handle) == FILE_TYPE_DISK;
    CloseHandle(handle);
    return disk ? Target::Replaceable : Target::Refused;
}

bool renameOver(const std::string& from, const std::string& to)
{
    return !faultNow(FileOperation::Rename)
        && MoveFileExW(wide(from).c_str(), wide(to).c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
}

void removeFile(const std::string& path) { DeleteFileW(wide(path).c_str()); }

// The earlier file stays reachable under a second name: a hard link where the
// volume has them, a copy elsewhere (FAT).
bool keepEarlier(const std::string& target, const std::string& backup)
{
    return CreateHardLinkW(wide(backup).c_str(), wide(target).c_str(), nullptr)
        || CopyFileW(wide(target).c_str(), wide(backup).c_str(), TRUE);
}

// The folder's identity: the same folder by any spelling of its path.
std::string folderKey(const std::string& folder)
{
    const HANDLE handle = openForQuery(folder);
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known = handle != INVALID_HANDLE_VALUE && GetFileInformationByHandle(handle, &info);
    if (handle != INVALID_HANDLE_VALUE)
        CloseHandle(handle);
    char key[64];
    if (known)
        std::snprintf(key, sizeof key, "%08lx-%08lx%08lx", info.dwVolumeSerialNumber,
                      info.nFileIndexHigh, info.nFileIndexLow);
    else
        std::snprintf(key, sizeof key, "p%zx", std::hash<std::string>{}(folder));
    return key;
}

// Runs on one folder take turns through a named mutex; the system releases
// it when a run dies, and leaves no file behind.
class FolderLock {
public:
    explicit FolderLock(const std::string& folder)
    {
        const std::wstring name = wide("Local\\wsadnik-" + folderKey(folder));
        m_mutex = CreateMutexW(nullptr, FALSE, name.c_str());
        if (m_mutex) {
            const DWORD got = WaitForSingleObject(m_mutex, INFINITE);
            m_held = got == WAIT_OBJECT_0 || got == WAIT_ABANDONED;
        }
    }
    ~FolderLock()
    {
        if (m_held)
            ReleaseMutex(m_mutex);
        if (m_mutex)
            CloseHandle(m_mutex);
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    bool held() const { return m_held; }
    // MOVEFILE_WRITE_THROUGH has already put the folder's change on the disk.
    void sync() const {}

private:
    HANDLE m_mutex = nullptr;
    bool m_held = false;
};

// A live run keeps its temporary file open without sharing, so only a dead
// run's can be deleted.
void sweepLeftovers(const FolderLock& lock, const std::string& folder)
{
    WIN32_FIND_DATAW found{};
    const HANDLE search = FindFirstFileW(wide(joinPath(folder, ".*")).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        const std::string name = narrow(found.cFileName);
        if (isLeftover(name, kTempEnd) || (lock.held() && isLeftover(name, kBackupEnd)))
            removeFile(joinPath(folder, name));
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

}  // namespace

std::string applicationFolder()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n < path.size()) {
            path.resize(n);
            break;
        }
        path.resize(path.size() * 2);
    }
    std::string folder = narrow(path.substr(0, path.find_last_of(L"\\/")));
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
    LocalFree(wideArgs);
    return args;
}

bool isFolder(const std::string& path)
{
    const DWORD attributes = GetFileAttributesW(wide(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

InputFile::~InputFile() { close(); }

InputFile::Status InputFile::open(const std::string& path)
{
    close();
    if (isFolder(path))
        return Status::IsFolder;
    HANDLE handle = CreateFileW(wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return Status::CannotOpen;
    if (GetFileType(handle) != FILE_TYPE_DISK) {
        CloseHandle(handle);
        return Status::CannotOpen;
    }
    m_handle = handle;
    return Status::Open;
}

std::ptrdiff_t InputFile::readAt(std::uint64_t offset, char* buf, std::size_t size)
{
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD got = 0;
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
    if (!ReadFile(static_cast<HANDLE>(m_handle), buf, want, &got, &at))
        return GetLastError() == ERROR_HANDLE_EOF ? 0 : -1;
    return static_cast<std::ptrdiff_t>(got);
}

std::uint64_t InputFile::size() const
{
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(static_cast<HANDLE>(m_handle), &size) || size.QuadPart < 0)
        return 0;
    return static_cast<std::uint64_t>(size.QuadPart);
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
    discard();
    m_finalPath = finalPath;
    m_targetPath = resolveLinks(finalPath);
    m_folder = folderOf(m_targetPath);
    if (judgeTarget(m_targetPath) == Target::Refused)
        return false;
    // The new file looks like the earlier one in Explorer (hidden stays hidden).
    const DWORD earlier = GetFileAttributesW(wide(m_targetPath).c_str());
    m_attributes = earlier == INVALID_FILE_ATTRIBUTES
        ? 0
        : earlier & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE
                     | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);

    const FolderLock lock(m_folder);
    sweepLeftovers(lock, m_folder);
    for (int attempt = 0; attempt < 16; ++attempt) {
        std::string temp = joinPath(m_folder, leftoverName(fileNameOf(m_targetPath), kTempEnd));
        HANDLE handle = CreateFileW(wide(temp).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle != INVALID_HANDLE_VALUE) {
            m_handle = handle;
            m_tempPath = std::move(temp);
            return true;
        }
        if (GetLastError() != ERROR_FILE_EXISTS)
            return false;
    }
    return false;
}

bool ReplacementFile::write(const char* data, std::size_t size)
{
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

void ReplacementFile::discard()
{
    if (m_handle) {
        CloseHandle(static_cast<HANDLE>(m_handle));
        m_handle = nullptr;
    }
    if (!m_tempPath.empty()) {
        removeFile(m_tempPath);
        m_tempPath.clear();
    }
}

void Commit::startWriting(ReplacementFile&) {}

bool Commit::sync(ReplacementFile& file)
{
    return file.m_handle && !faultNow(FileOperation::Sync)
        && FlushFileBuffers(static_cast<HANDLE>(file.m_handle));
}

bool Commit::close(ReplacementFile& file)
{
    const bool closed = CloseHandle(static_cast<HANDLE>(file.m_handle));
    file.m_handle = nullptr;
    if (closed && file.m_attributes)
        SetFileAttributesW(wide(file.m_tempPath).c_str(), file.m_attributes);
    return closed && !faultNow(FileOperation::Close);
}

#else

namespace {

unsigned processNumber() { return static_cast<unsigned>(::getpid()); }

// A symbolic link keeps pointing at the batch file: the link's target is
// what gets replaced, so a link chain is followed to its end.
std::string resolveLinks(std::string path)
{
    for (int depth = 0; depth < 40; ++depth) {
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return path;
        std::string link(PATH_MAX, '\0');
        const ssize_t n = ::readlink(path.c_str(), link.data(), link.size());
        if (n <= 0)
            return path;
        link.resize(static_cast<std::size_t>(n));
        path = link.front() == '/' ? link : joinPath(folderOf(path), link);
    }
    return path;  // a loop: stat fails on it and the file is refused
}

// Read-only is a file this user may not write, or one without any write
// permission bit: that mark holds for root too, as the attribute does on
// Windows.
Target judgeTarget(const std::string& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return errno == ENOENT ? Target::Missing : Target::Refused;
    if (!S_ISREG(info.st_mode) || (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        return Target::Refused;
    return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0 ? Target::Replaceable
                                                                      : Target::Refused;
}

bool renameOver(const std::string& from, const std::string& to)
{
    return !faultNow(FileOperation::Rename) && std::rename(from.c_str(), to.c_str()) == 0;
}

void removeFile(const std::string& path) { ::unlink(path.c_str()); }

bool copyBytes(int from, int to)
{
    char buf[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(from, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n == 0;
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(to, buf + done, static_cast<std::size_t>(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                return false;
            done += w;
        }
    }
}

// The earlier file stays reachable under a second name: a hard link where the
// file system has them, a copy with the same mode elsewhere (FAT, some
// network shares).
bool keepEarlier(const std::string& target, const std::string& backup)
{
    if (::link(target.c_str(), backup.c_str()) == 0)
        return true;
    const int from = ::open(target.c_str(), O_RDONLY | O_CLOEXEC);
    if (from < 0)
        return false;
    struct stat info {};
    const int to = ::fstat(from, &info) == 0
        ? ::open(backup.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, info.st_mode & 0777)
        : -1;
    bool copied = to >= 0 && copyBytes(from, to);
    if (to >= 0) {
        if (::fchown(to, info.st_uid, info.st_gid) != 0 && ::fchown(to, -1, info.st_gid) != 0) {
        }
        ::fchmod(to, info.st_mode & 0777);
        copied = ::close(to) == 0 && copied;
        if (!copied)
            ::unlink(backup.c_str());
    }
    ::close(from);
    return copied;
}

// Zero-padded, so that the text order is one order of the folders for all runs.
std::string folderKey(const std::string& folder)
{
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0)
        return "p" + folder;
    char key[64];
    std::snprintf(key, sizeof key, "%016llx-%016llx", static_cast<unsigned long long>(info.st_dev),
                  static_cast<unsigned long long>(info.st_ino));
    return key;
}

// Runs on one folder take turns by a lock on the folder itself: it leaves no
// file behind, and the system drops it when a run dies. Where the file system
// has no such locks the run goes on without.
class FolderLock {
public:
    explicit FolderLock(const std::string& folder)
        : m_fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        if (m_fd < 0)
            return;
        int locked = 0;
        while ((locked = ::flock(m_fd, LOCK_EX)) != 0 && errno == EINTR) {
        }
        m_held = locked == 0;
    }
    ~FolderLock()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    bool held() const { return m_held; }
    int fd() const { return m_fd; }
    // The renames themselves reach the disk.
    void sync() const
    {
        if (m_fd >= 0)
            ::fsync(m_fd);
    }

private:
    int m_fd = -1;
    bool m_held = false;
};

// A live run holds a lock on its temporary file; a dead run's lock went with
// it. Earlier files kept aside exist only inside a commit, under the folder's
// lock, so one seen while holding that lock belongs to a dead run.
void sweepLeftovers(const FolderLock& lock, const std::string&)
{
    if (lock.fd() < 0)
        return;
    const int listing = ::openat(lock.fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = listing >= 0 ? ::fdopendir(listing) : nullptr;
    if (!dir) {
        if (listing >= 0)
            ::close(listing);
        return;
    }
    const int at = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (isLeftover(name, kTempEnd)) {
            const int fd = ::openat(at, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
            if (fd < 0)
                continue;
            struct stat opened {};
            struct stat named {};
            if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &opened) == 0
                && ::fstatat(at, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0
                && opened.st_dev == named.st_dev && opened.st_ino == named.st_ino)
                ::unlinkat(at, entry->d_name, 0);
            ::close(fd);
        } else if (lock.held() && isLeftover(name, kBackupEnd)) {
            ::unlinkat(at, entry->d_name, 0);
        }
    }
    ::closedir(dir);
}

}  // namespace

std::string applicationFolder()
{
    std::string path(PATH_MAX, '\0');
    const ssize_t n = readlink("/proc/self/exe", path.data(), path.size());
    if (n <= 0)
        return ".";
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

InputFile::~InputFile() { close(); }

InputFile::Status InputFile::open(const std::string& path)
{
    close();
    // Non-blocking, so that a FIFO without a writer cannot hang the open.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return isFolder(path) ? Status::IsFolder : Status::CannotOpen;
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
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

std::ptrdiff_t InputFile::readAt(std::uint64_t offset, char* buf, std::size_t size)
{
    if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max()))
        return 0;
    for (;;) {
        const ssize_t n = ::pread(m_fd, buf, size, static_cast<off_t>(offset));
        if (n >= 0 || errno != EINTR)
            return n;
    }
}

std::uint64_t InputFile::size() const
{
    struct stat info {};
    if (fstat(m_fd, &info) != 0 || info.st_size < 0)
        return 0;
    return static_cast<std::uint64_t>(info.st_size);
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
    m_targetPath = resolveLinks(finalPath);
    m_folder = folderOf(m_targetPath);
    if (judgeTarget(m_targetPath) == Target::Refused)
        return false;
    struct stat earlier {};
    const bool existed = ::stat(m_targetPath.c_str(), &earlier) == 0;

    const FolderLock lock(m_folder);
    sweepLeftovers(lock, m_folder);
    for (int attempt = 0; attempt < 16; ++attempt) {
        std::string temp = joinPath(m_folder, leftoverName(fileNameOf(m_targetPath), kTempEnd));
        // Private until it has the earlier file's mode, which may be stricter
        // than the umask's; a new file gets what a plainly created one gets.
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                              existed ? 0600 : 0666);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return false;
        }
        ::flock(fd, LOCK_EX | LOCK_NB);  // tells later runs that this file is alive
        if (existed) {
            if (::fchown(fd, earlier.st_uid, earlier.st_gid) != 0
                && ::fchown(fd, static_cast<uid_t>(-1), earlier.st_gid) != 0) {
                // Not the owner's to give: the file becomes this user's, as any new file.
            }
            ::fchmod(fd, earlier.st_mode & 0777);
        }
        m_fd = fd;
        m_tempPath = std::move(temp);
        return true;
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

void ReplacementFile::discard()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_tempPath.empty()) {
        removeFile(m_tempPath);
        m_tempPath.clear();
    }
}

// Every file of a set starts on its way to the disk before the run waits for
// the first, so the disk can take them together.
void Commit::startWriting([[maybe_unused]] ReplacementFile& file)
{
#ifdef SYNC_FILE_RANGE_WRITE
    if (file.m_fd >= 0)
        ::sync_file_range(file.m_fd, 0, 0, SYNC_FILE_RANGE_WRITE);
#endif
}

bool Commit::sync(ReplacementFile& file)
{
    // A file system without fsync (EINVAL) has nothing more to write.
    return file.m_fd >= 0 && !faultNow(FileOperation::Sync)
        && (::fsync(file.m_fd) == 0 || errno == EINVAL);
}

bool Commit::close(ReplacementFile& file)
{
    // After EINTR the descriptor is gone on Linux and the data already synced.
    const bool closed = ::close(file.m_fd) == 0 || errno == EINTR;
    file.m_fd = -1;
    return closed && !faultNow(FileOperation::Close);
}

#endif

CommitResult Commit::run(std::span<ReplacementFile* const> files)
{
    std::vector<std::unique_ptr<FolderLock>> locks;
    const auto fail = [&](CommitResult::Failure failure, std::size_t index) {
        rollBack(files);
        for (const auto& lock : locks)
            lock->sync();
        return CommitResult{failure, index};
    };

    // The slow part, outside the lock: the bytes reach the disk before any
    // name points at them, so a power cut cannot leave an empty batch file.
    for (ReplacementFile* file : files)
        startWriting(*file);
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (!sync(*files[i]))
            return fail(CommitResult::Failure::Write, i);
    }

    // Folders in one order for every run, so two runs cannot wait on each other.
    std::vector<std::pair<std::string, std::string>> folders;
    for (const ReplacementFile* file : files)
        folders.emplace_back(folderKey(file->m_folder), file->m_folder);
    std::sort(folders.begin(), folders.end());
    folders.erase(std::unique(folders.begin(), folders.end(),
                              [](const auto& a, const auto& b) { return a.first == b.first; }),
                  folders.end());
    for (const auto& folder : folders)
        locks.push_back(std::make_unique<FolderLock>(folder.second));

    for (std::size_t i = 0; i < files.size(); ++i) {
        if (!close(*files[i]))
            return fail(CommitResult::Failure::Write, i);
    }
    // Every target is judged before the first rename, so that a file that
    // cannot be replaced stops the set before anything changed.
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (judgeTarget(files[i]->m_targetPath) == Target::Refused)
            return fail(CommitResult::Failure::Replace, i);
    }

    const bool set = files.size() > 1;
    for (std::size_t i = 0; i < files.size(); ++i) {
        ReplacementFile& file = *files[i];
        file.m_existed = judgeTarget(file.m_targetPath) == Target::Replaceable;
        if (set && file.m_existed) {
            std::string backup =
                joinPath(file.m_folder, leftoverName(fileNameOf(file.m_targetPath), kBackupEnd));
            if (!keepEarlier(file.m_targetPath, backup))
                return fail(CommitResult::Failure::Replace, i);
            file.m_backupPath = std::move(backup);
        }
        if (!renameOver(file.m_tempPath, file.m_targetPath))
            return fail(CommitResult::Failure::Replace, i);
        file.m_tempPath.clear();
        file.m_replaced = true;
    }
    for (const auto& lock : locks)
        lock->sync();
    for (ReplacementFile* file : files) {
        if (!file->m_backupPath.empty())
            removeFile(file->m_backupPath);
        file->m_backupPath.clear();
        file->m_replaced = false;
    }
    return CommitResult{CommitResult::Failure::None, files.size()};
}

// Puts back the earlier file of every target already replaced (a target that
// did not exist goes again), and removes what the commit made. Last first, in
// case two links named one target.
void Commit::rollBack(std::span<ReplacementFile* const> files)
{
    for (auto it = files.rbegin(); it != files.rend(); ++it) {
        ReplacementFile* file = *it;
        bool keepBackup = false;
        if (file->m_replaced) {
            if (!file->m_existed)
                removeFile(file->m_targetPath);
            else if (!file->m_backupPath.empty() && renameOver(file->m_backupPath, file->m_targetPath))
                file->m_backupPath.clear();
            else
                keepBackup = true;  // the one copy of the earlier file left
            file->m_replaced = false;
        }
        if (!file->m_backupPath.empty() && !keepBackup)
            removeFile(file->m_backupPath);
        file->m_backupPath.clear();
        file->discard();
    }
}

CommitResult commitAll(std::span<ReplacementFile* const> files) { return Commit::run(files); }

}  // namespace wsadnik::platform

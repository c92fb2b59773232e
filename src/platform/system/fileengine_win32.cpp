#include "fileengine.h"
#include "paths.h"
#include "widetext_win32.h"

#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>
#include <cstdio>

namespace wsadnik::platform::engine {

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// How long a file held by another program is waited for.
constexpr ULONGLONG kPatienceMs = 1500;

HANDLE handleOf(NativeHandle handle) { return reinterpret_cast<HANDLE>(handle); }

// A virus scanner, an indexer or a backup tool often holds a freshly written
// file for a moment, and a rename or delete then fails as if the file were
// locked or forbidden: tried again, with short pauses, for a while.
template <class Attempt>
bool waitingForHolders(Attempt attempt)
{
    const ULONGLONG start = GetTickCount64();
    DWORD pause = 10;
    for (;;) {
        if (attempt())
            return true;
        const DWORD error = GetLastError();
        const bool held = error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED
            || error == ERROR_LOCK_VIOLATION;
        if (!held || GetTickCount64() - start >= kPatienceMs) {
            SetLastError(error);
            return false;
        }
        Sleep(pause);
        pause = std::min<DWORD>(pause * 2, 100);
    }
}

// A handle that names the file without reading or writing it.
HANDLE openForQuery(const std::string& path)
{
    return CreateFileW(wide(path).c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                       FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

}  // namespace

unsigned processNumber() { return static_cast<unsigned>(GetCurrentProcessId()); }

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
    if (handle == INVALID_HANDLE_VALUE) {
        // Held by another program: a file, and the rename waits for it.
        return GetLastError() == ERROR_SHARING_VIOLATION ? Target::Replaceable : Target::Refused;
    }
    const bool disk = GetFileType(handle) == FILE_TYPE_DISK;
    CloseHandle(handle);
    return disk ? Target::Replaceable : Target::Refused;
}

bool lookOf(const std::string& path, Look& look)
{
    const DWORD attributes = GetFileAttributesW(wide(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return false;
    // The new file looks like the earlier one in Explorer (hidden stays hidden).
    look.attributes = attributes
        & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE
           | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
    return true;
}

Created createNew(const std::string& path, bool, NativeHandle& handle)
{
    // Not shared: a live run's file cannot be deleted by another run's sweep.
    const HANDLE file = CreateFileW(wide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_FILE_EXISTS ? Created::NameTaken : Created::No;
    handle = reinterpret_cast<NativeHandle>(file);
    return Created::Yes;
}

bool giveLook(NativeHandle, const Look&) { return true; }

bool giveLookWhenClosed(const std::string& path, const Look& look)
{
    return look.attributes == 0 || SetFileAttributesW(wide(path).c_str(), look.attributes);
}

bool writeAll(NativeHandle handle, const char* data, std::size_t size)
{
    while (size > 0) {
        DWORD done = 0;
        const DWORD want = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
        if (!WriteFile(handleOf(handle), data, want, &done, nullptr) || done == 0)
            return false;
        data += done;
        size -= done;
    }
    return true;
}

void startFlushing(NativeHandle) {}

bool flush(NativeHandle handle) { return FlushFileBuffers(handleOf(handle)); }

bool close(NativeHandle handle) { return CloseHandle(handleOf(handle)); }

bool renameOver(const std::string& from, const std::string& to)
{
    const std::wstring source = wide(from);
    const std::wstring target = wide(to);
    return waitingForHolders([&] {
        return MoveFileExW(source.c_str(), target.c_str(),
                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    });
}

bool remove(const std::string& path)
{
    const std::wstring name = wide(path);
    return waitingForHolders([&] { return DeleteFileW(name.c_str()); });
}

namespace {

// A copy of an earlier file comes back in its place if the commit fails, so
// it is on the disk before the earlier file's name can point at it, or gone.
bool onDiskOrRemoved(const std::wstring& path)
{
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    const bool flushed = file != INVALID_HANDLE_VALUE && FlushFileBuffers(file);
    const DWORD error = GetLastError();
    if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
    if (flushed)
        return true;
    DeleteFileW(path.c_str());
    SetLastError(error);
    return false;
}

}  // namespace

bool keepEarlier(const std::string& target, const std::string& backup)
{
    const std::wstring from = wide(target);
    const std::wstring to = wide(backup);
    // A copy where the volume has no hard links (FAT).
    return waitingForHolders([&] {
        return CreateHardLinkW(to.c_str(), from.c_str(), nullptr)
            || (CopyFileW(from.c_str(), to.c_str(), TRUE) && onDiskOrRemoved(to));
    });
}

Folder::Folder(std::string path) : m_path(std::move(path)) {}

Folder::~Folder()
{
    if (m_lock != kNoHandle) {
        ReleaseMutex(handleOf(m_lock));
        CloseHandle(handleOf(m_lock));
    }
    if (m_handle != kNoHandle)
        CloseHandle(handleOf(m_handle));
}

bool Folder::open()
{
    const HANDLE handle = openForQuery(m_path);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    m_handle = reinterpret_cast<NativeHandle>(handle);
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(handle, &info)
        || !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return false;
    char key[64];
    std::snprintf(key, sizeof key, "%08lx-%08lx%08lx", info.dwVolumeSerialNumber,
                  info.nFileIndexHigh, info.nFileIndexLow);
    m_key = key;
    return true;
}

// Runs on one folder take turns through a named mutex; the system releases
// it when a run dies, and leaves no file behind.
bool Folder::lock()
{
    const HANDLE mutex = CreateMutexW(nullptr, FALSE, wide("Local\\wsadnik-" + m_key).c_str());
    if (!mutex)
        return false;
    const DWORD got = WaitForSingleObject(mutex, INFINITE);
    if (got != WAIT_OBJECT_0 && got != WAIT_ABANDONED) {
        CloseHandle(mutex);
        return false;
    }
    m_lock = reinterpret_cast<NativeHandle>(mutex);
    return true;
}

// MOVEFILE_WRITE_THROUGH has already put the folder's change on the disk.
bool Folder::flush() { return true; }

std::vector<std::string> Folder::names()
{
    std::vector<std::string> found;
    WIN32_FIND_DATAW entry{};
    const HANDLE search = FindFirstFileW(wide(joinPath(m_path, "*")).c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE)
        return found;
    do {
        found.push_back(narrow(entry.cFileName));
    } while (FindNextFileW(search, &entry));
    FindClose(search);
    return found;
}

// A live run keeps its temporary file open without sharing, so only a dead
// run's can be deleted; it is not waited for.
void Folder::removeUnheld(const std::string& name)
{
    DeleteFileW(wide(joinPath(m_path, name)).c_str());
}

void Folder::remove(const std::string& name)
{
    if (m_lock != kNoHandle)
        engine::remove(joinPath(m_path, name));
}

}  // namespace wsadnik::platform::engine

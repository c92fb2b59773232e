/*
 * Reads a disk file through one Win32 handle held in m_handle. open() first closes any earlier
 * file, then accepts nothing but a disk file; readAt() and size() work on the handle it leaves.
 * close() puts m_handle back to kNoHandle, so a second close, as from the destructor, does
 * nothing.
 */
#include "inputfile.h"
#include "paths.h"
#include "widetext_win32.h"

#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>

namespace wsadnik::platform {

namespace {

HANDLE handleOf(NativeHandle handle) { return reinterpret_cast<HANDLE>(handle); }

}  // namespace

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
    // Device names such as NUL can be opened too, so the type is asked of the open handle.
    if (GetFileType(handle) != FILE_TYPE_DISK) {
        CloseHandle(handle);
        return Status::CannotOpen;
    }
    m_handle = reinterpret_cast<NativeHandle>(handle);
    return Status::Open;
}

std::ptrdiff_t InputFile::readAt(std::uint64_t offset, char* buf, std::size_t size)
{
    OVERLAPPED at{};
    // The offset goes over in two 32-bit halves: 0x100000005 gives Offset 5 and OffsetHigh 1.
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD got = 0;
    // At most 1 GiB a call, so a larger request comes back short and the caller goes on from
    // there.
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
    // A read that starts at the end fails with ERROR_HANDLE_EOF; callers see that as 0 bytes,
    // other failures as -1.
    if (!ReadFile(handleOf(m_handle), buf, want, &got, &at))
        return GetLastError() == ERROR_HANDLE_EOF ? 0 : -1;
    return static_cast<std::ptrdiff_t>(got);
}

std::uint64_t InputFile::size() const
{
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(handleOf(m_handle), &size) || size.QuadPart < 0)
        return 0;
    return static_cast<std::uint64_t>(size.QuadPart);
}

void InputFile::close()
{
    if (m_handle != kNoHandle) {
        CloseHandle(handleOf(m_handle));
        m_handle = kNoHandle;
    }
}

}  // namespace wsadnik::platform

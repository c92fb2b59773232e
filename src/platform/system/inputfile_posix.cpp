/*
 * Serves reads at absolute offsets from one regular file. The descriptor reaches m_handle only
 * after fstat accepts it, so a failed open leaves the object closed. Reads share no file position,
 * but open and close change m_handle unlocked and must not overlap them.
 */
#include "inputfile.h"
#include "paths.h"

#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace wsadnik::platform {

InputFile::~InputFile() { close(); }

InputFile::Status InputFile::open(const std::string& path)
{
    close();
    // Non-blocking, so that a FIFO without a writer cannot hang the open.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    // A folder without read permission fails here; a readable one opens and is caught by fstat
    // below.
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
    m_handle = fd;
    return Status::Open;
}

std::ptrdiff_t InputFile::readAt(std::uint64_t offset, char* buf, std::size_t size)
{
    // A larger offset would turn negative in the cast, so it counts as end of file.
    if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max()))
        return 0;
    for (;;) {
        const ssize_t n = ::pread(static_cast<int>(m_handle), buf, size, static_cast<off_t>(offset));
        // A signal can interrupt pread before any data arrives; only that error is retried.
        if (n >= 0 || errno != EINTR)
            return n;
    }
}

std::uint64_t InputFile::size() const
{
    struct stat info {};
    if (fstat(static_cast<int>(m_handle), &info) != 0 || info.st_size < 0)
        return 0;
    return static_cast<std::uint64_t>(info.st_size);
}

void InputFile::close()
{
    if (m_handle != kNoHandle) {
        ::close(static_cast<int>(m_handle));
        // Makes a repeated close, such as the destructor's, do nothing.
        m_handle = kNoHandle;
    }
}

}  // namespace wsadnik::platform

#include "fileengine.h"
#include "paths.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace wsadnik::platform::engine {

namespace {

int fdOf(NativeHandle handle) { return static_cast<int>(handle); }

bool copyBytes(int from, int to)
{
    char buf[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(from, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n == 0;
        if (!writeAll(to, buf, static_cast<std::size_t>(n)))
            return false;
    }
}

// Owner and group as far as this run may set them: root gives any, the
// owner of a file any group it belongs to. Not being allowed (EPERM) leaves
// the file this user's, as any new file; any other failure is told.
bool giveOwner(int fd, const struct stat& now, const Look& look)
{
    if (now.st_uid == look.owner && now.st_gid == look.group)
        return true;
    if (::fchown(fd, look.owner, look.group) == 0)
        return true;
    const auto notAllowed = [] { return errno == EPERM || errno == EINVAL; };
    if (!notAllowed())
        return false;
    if (now.st_gid == look.group || ::fchown(fd, static_cast<uid_t>(-1), look.group) == 0)
        return true;
    return notAllowed();
}

}  // namespace

unsigned processNumber() { return static_cast<unsigned>(::getpid()); }

std::string resolveLinks(const std::string& start)
{
    std::string path = start;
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

bool lookOf(const std::string& path, Look& look)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return false;
    look.mode = info.st_mode & 0777;
    look.owner = info.st_uid;
    look.group = info.st_gid;
    return true;
}

Created createNew(const std::string& path, bool earlierExists, NativeHandle& handle)
{
    // Private until it has the earlier file's mode, which may be stricter
    // than the umask's; a new file gets what a plainly created one gets.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                          earlierExists ? 0600 : 0666);
    if (fd < 0)
        return errno == EEXIST ? Created::NameTaken : Created::No;
    // The lock tells later runs that this file is alive: without it their
    // sweep would take the file.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        ::unlink(path.c_str());
        return Created::No;
    }
    handle = fd;
    return Created::Yes;
}

bool giveLook(NativeHandle handle, const Look& look)
{
    struct stat now {};
    if (::fstat(fdOf(handle), &now) != 0 || !giveOwner(fdOf(handle), now, look))
        return false;
    // Changing the owner may have cleared bits, so the mode goes last.
    return (now.st_mode & 0777) == look.mode || ::fchmod(fdOf(handle), look.mode) == 0;
}

bool giveLookWhenClosed(const std::string&, const Look&) { return true; }

bool writeAll(NativeHandle handle, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fdOf(handle), data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

void startFlushing([[maybe_unused]] NativeHandle handle)
{
#ifdef SYNC_FILE_RANGE_WRITE
    ::sync_file_range(fdOf(handle), 0, 0, SYNC_FILE_RANGE_WRITE);
#endif
}

bool flush(NativeHandle handle)
{
    // A file system without fsync (EINVAL) has nothing more to write.
    return ::fsync(fdOf(handle)) == 0 || errno == EINVAL;
}

bool close(NativeHandle handle)
{
    // After EINTR the descriptor is gone on Linux and the data already synced.
    return ::close(fdOf(handle)) == 0 || errno == EINTR;
}

bool renameOver(const std::string& from, const std::string& to)
{
    return std::rename(from.c_str(), to.c_str()) == 0;
}

bool remove(const std::string& path) { return ::unlink(path.c_str()) == 0; }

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
        // The copy comes back in the earlier file's place if the commit
        // fails, so it keeps what the user set up, and it is on the disk
        // before the earlier file's name can point at it.
        Look look{static_cast<std::uint32_t>(info.st_mode & 0777), info.st_uid, info.st_gid, 0};
        copied = giveLook(to, look) && copied;
        copied = copied && flush(to);
        copied = ::close(to) == 0 && copied;
        if (!copied)
            ::unlink(backup.c_str());
    }
    ::close(from);
    return copied;
}

Folder::Folder(std::string path) : m_path(std::move(path)) {}

Folder::~Folder()
{
    if (m_handle == kNoHandle)
        return;
    // Let go before the close, whose failure could leave the descriptor and
    // with it the lock behind, for the run's next lock to wait on.
    if (m_lock != kNoHandle)
        ::flock(fdOf(m_lock), LOCK_UN);
    ::close(fdOf(m_handle));
}

bool Folder::open()
{
    const int fd = ::open(m_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    m_handle = fd;
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return false;
    // Zero-padded, so that the text order is one order of the folders for all runs.
    char key[64];
    std::snprintf(key, sizeof key, "%016llx-%016llx", static_cast<unsigned long long>(info.st_dev),
                  static_cast<unsigned long long>(info.st_ino));
    m_key = key;
    return true;
}

// A lock on the folder itself: it leaves no file behind, and the system
// drops it when a run dies.
bool Folder::lock()
{
    int locked = 0;
    while ((locked = ::flock(fdOf(m_handle), LOCK_EX)) != 0 && errno == EINTR) {
    }
    if (locked != 0)
        return false;
    m_lock = m_handle;
    return true;
}

bool Folder::flush()
{
    // Some file systems cannot flush a folder (EINVAL, ENOTSUP): their
    // renames are as durable as they get.
    return ::fsync(fdOf(m_handle)) == 0 || errno == EINVAL || errno == ENOTSUP;
}

std::vector<std::string> Folder::names()
{
    std::vector<std::string> found;
    const int listing = ::openat(fdOf(m_handle), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = listing >= 0 ? ::fdopendir(listing) : nullptr;
    if (!dir) {
        if (listing >= 0)
            ::close(listing);
        return found;
    }
    while (const dirent* entry = ::readdir(dir))
        found.emplace_back(entry->d_name);
    ::closedir(dir);
    return found;
}

void Folder::removeUnheld(const std::string& name)
{
    const int at = fdOf(m_handle);
    const int fd = ::openat(at, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat opened {};
    struct stat named {};
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &opened) == 0
        && ::fstatat(at, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0
        && opened.st_dev == named.st_dev && opened.st_ino == named.st_ino)
        ::unlinkat(at, name.c_str(), 0);
    ::close(fd);
}

void Folder::remove(const std::string& name)
{
    // Only what this run saw while it held the lock.
    if (m_lock != kNoHandle)
        ::unlinkat(fdOf(m_handle), name.c_str(), 0);
}

}  // namespace wsadnik::platform::engine

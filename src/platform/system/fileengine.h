#pragma once

#include "nativehandle.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The system calls a replacement is made of, one source file per system
// (fileengine_posix.cpp, fileengine_win32.cpp). Each says whether it worked;
// the commit that strings them together (replacementfile.cpp) holds no
// system code.
namespace wsadnik::platform::engine {

enum class Target { Missing, Replaceable, Refused };

// A symbolic link keeps pointing at the batch file: the link's target is
// what gets replaced.
std::string resolveLinks(const std::string& path);

// Whether this user may replace the file: read-only is a file this user may
// not write, or one marked so (no write bit; the attribute), which holds for
// root and administrators too.
Target judgeTarget(const std::string& path);

// What the user set up on the earlier file, carried over to the new one:
// POSIX permission bits, owner and group; Windows attributes.
struct Look {
    std::uint32_t mode = 0;
    std::uint32_t owner = 0;
    std::uint32_t group = 0;
    std::uint32_t attributes = 0;
};
// False when there is no such file or it cannot be looked at.
bool lookOf(const std::string& path, Look& look);

enum class Created { Yes, NameTaken, No };
// A new file for writing, marked as a live run's so that no other run's
// sweep takes it. With an earlier file it is made private, and giveLook then
// gives it what the earlier one had.
Created createNew(const std::string& path, bool earlierExists, NativeHandle& handle);
// What can be given while the file is open (POSIX mode, owner and group,
// where the run may set them; false when that fails), and what only once it
// is closed (Windows attributes).
bool giveLook(NativeHandle handle, const Look& look);
bool giveLookWhenClosed(const std::string& path, const Look& look);

bool writeAll(NativeHandle handle, const char* data, std::size_t size);
// Starts the bytes on their way to the disk without waiting for them.
void startFlushing(NativeHandle handle);
// Waits until the bytes are on the disk.
bool flush(NativeHandle handle);
// The handle is gone afterwards, whatever the answer.
bool close(NativeHandle handle);

bool renameOver(const std::string& from, const std::string& to);
bool remove(const std::string& path);
// The earlier file stays reachable under a second name: a hard link where
// the file system has them, a copy elsewhere.
bool keepEarlier(const std::string& target, const std::string& backup);

unsigned processNumber();

// A folder that files are replaced in: told apart from every other folder by
// its identity, whatever the spelling of its path, locked against other runs
// and flushed after the renames.
class Folder {
public:
    explicit Folder(std::string path);
    ~Folder();
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

    // Opens the folder and learns its identity; false when it cannot.
    bool open();
    // The same for one folder by any path; only after open().
    const std::string& key() const { return m_key; }
    // Waits while another run holds the folder; false when the lock cannot
    // be had at all.
    bool lock();
    // The renames reach the disk; true where the system has nothing to do.
    bool flush();

    std::vector<std::string> names();
    // A temporary file only when no live run holds it.
    void removeUnheld(const std::string& name);
    void remove(const std::string& name);

private:
    std::string m_path;
    std::string m_key;
    NativeHandle m_handle = kNoHandle;
    NativeHandle m_lock = kNoHandle;  // what holds the lock, once held
};

}  // namespace wsadnik::platform::engine

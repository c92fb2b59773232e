#pragma once

#include "nativehandle.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace wsadnik::platform {

// A batch file written beside its final place and put there only by
// commitAll(), so that a run that fails leaves the earlier file as it was.
// An uncommitted file is removed when the object goes.
class ReplacementFile {
public:
    ReplacementFile() = default;
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;
    ~ReplacementFile();

    // Creates the temporary file in the folder of the file finalPath names
    // (for a symbolic link, its target's), with the earlier file's permission
    // bits, owner and group (where this run may set them; Windows: its
    // attributes). False when this user may not replace that file: no
    // folder, a folder or a device in its place, a read-only file, or what
    // the user set up on the earlier file cannot be given to the new one.
    // Also removes what runs that were killed left in that folder.
    bool create(const std::string& finalPath);
    bool write(const char* data, std::size_t size);
    // Closes and removes the temporary file.
    void discard();

private:
    friend struct Commit;

    std::string m_finalPath;   // the name the user knows
    std::string m_targetPath;  // the file that is replaced: finalPath, links followed
    std::string m_folder;      // the target's folder
    std::string m_tempPath;
    std::string m_backupPath;  // the earlier file, kept until the commit is done
    bool m_replaced = false;
    bool m_existed = false;
    NativeHandle m_handle = kNoHandle;
    std::uint32_t m_attributes = 0;  // Windows: given to the file once it is closed
};

struct CommitResult {
    enum class Failure { None, Write, Replace };
    Failure failure = Failure::None;
    std::size_t index = 0;  // the file that failed
};

// Puts finished replacement files in their places, all of them or none. Each
// file reaches the disk before it is renamed, and the folder after; every
// target is checked again before the first rename, and files already renamed
// are put back when a later step fails. Runs on the same folder commit one
// after another, so a set is never mixed from two runs. Write: a file or its
// folder could not be flushed, or a file not closed. Replace: a target can no
// longer be replaced, or its folder cannot be told apart or locked. Every
// temporary file is gone when this returns.
CommitResult commitAll(std::span<ReplacementFile* const> files);

}  // namespace wsadnik::platform

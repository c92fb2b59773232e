#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The file services of the conversion run, kept in one place so that the rest
// of the program stays portable and the failure paths can be provoked with
// real files in tests. Paths are native, UTF-8.
namespace wsadnik::platform {

#ifdef _WIN32
inline constexpr char kSeparator = '\\';
#else
inline constexpr char kSeparator = '/';
#endif

// folder + separator + name; no doubled separator when folder is a root.
std::string joinPath(std::string_view folder, std::string_view name);

// The folder holding the running program file, without a closing separator
// (except at a root).
std::string applicationFolder();

bool isFolder(const std::string& path);

// The program's command line as UTF-8, program name first. Windows hands
// main() its arguments in the ANSI code page, so they are taken from the
// wide command line there.
std::vector<std::string> commandLineArguments(int argc, char** argv);

// A point file opened for reading. Only regular files are opened: a FIFO
// would block and a device could feed the run forever.
class InputFile {
public:
    enum class Status { Open, IsFolder, CannotOpen };

    InputFile() = default;
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    ~InputFile();

    Status open(const std::string& path);
    // Bytes read into buf from offset on; 0 at the end of the file; -1 on a
    // read failure. Several threads may read at once.
    std::ptrdiff_t readAt(std::uint64_t offset, char* buf, std::size_t size);
    // The size when asked; 0 when it cannot be told.
    std::uint64_t size() const;
    void close();

private:
#ifdef _WIN32
    void* m_handle = nullptr;
#else
    int m_fd = -1;
#endif
};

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
    // bits, owner and group. False when this user may not replace that file:
    // no folder, a folder or a device in its place, a read-only file. Also
    // removes what runs that were killed left in that folder.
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
    std::string m_backupPath;  // the earlier file, kept until a set is in place
    bool m_replaced = false;
    bool m_existed = false;
#ifdef _WIN32
    void* m_handle = nullptr;
    unsigned long m_attributes = 0;
#else
    int m_fd = -1;
#endif
};

struct CommitResult {
    enum class Failure { None, Write, Replace };
    Failure failure = Failure::None;
    std::size_t index = 0;  // the file that failed
};

// Puts finished replacement files in their places, all of them or none. Each
// file reaches the disk before it is renamed, and the folder after; every
// target is checked again before the first rename, and files already renamed
// are put back when a later rename fails. Runs on the same folder commit one
// after another, so a set is never mixed from two runs. Write: a file could
// not be flushed or closed. Replace: a target can no longer be replaced.
// Every temporary file is gone when this returns.
CommitResult commitAll(std::span<ReplacementFile* const> files);

// For tests: the nth file operation of this kind from now on fails, as a
// failing disk would; once. 0 turns it off.
enum class FileOperation { Sync, Close, Rename };
void failFileOperation(FileOperation operation, int nth);
// For tests: hook runs just before the nth rename from now on, inside the
// commit; once. Lets a test hold one run midway while another goes.
void beforeRename(int nth, std::function<void()> hook);

}  // namespace wsadnik::platform

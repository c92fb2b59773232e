#pragma once

#include <cstddef>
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

// An existing file that carries the read-only mark. Judged by the file's
// attributes, so that it holds for an administrator too.
bool isReadOnlyFile(const std::string& path);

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
    // Bytes read into buf; 0 at the end of the file; -1 on a read failure.
    std::ptrdiff_t read(char* buf, std::size_t size);
    void close();

private:
#ifdef _WIN32
    void* m_handle = nullptr;
#else
    int m_fd = -1;
#endif
};

// A batch file written beside its final place and put there only by commit(),
// so that a run that fails leaves the earlier file as it was. An uncommitted
// file is removed when the object goes.
class ReplacementFile {
public:
    ReplacementFile() = default;
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;
    ~ReplacementFile();

    // Creates the temporary file in the folder of finalPath.
    bool create(const std::string& finalPath);
    bool write(const char* data, std::size_t size);
    // Closes and renames over finalPath.
    bool commit();
    // Closes and removes the temporary file.
    void discard();

private:
    std::string m_finalPath;
    std::string m_tempPath;
#ifdef _WIN32
    void* m_handle = nullptr;
#else
    int m_fd = -1;
#endif
};

}  // namespace wsadnik::platform

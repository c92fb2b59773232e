/*
 * Reads, writes and lists files byte for byte, and uses this to give a test its own scratch
 * folder, made by AppFolder's constructor and removed by its destructor.
 */
#include "testfiles.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#ifdef _WIN32
#include <process.h>
#else
#include <unistd.h>
#endif

namespace wsadnik::test {

namespace fs = std::filesystem;

int processId()
{
#ifdef _WIN32
    return _getpid();
#else
    return ::getpid();
#endif
}

std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const fs::path& path, std::string_view bytes)
{
    // The temporary stream is closed at the end of the statement, so the file can be read back at
    // once.
    std::ofstream(path, std::ios::binary) << bytes;
}

std::vector<std::string> folderNames(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::ranges::sort(names);
    return names;
}

AppFolder::AppFolder(std::string_view name)
{
    static int serial = 0;
    // The process id keeps programs running at the same time apart, the serial the folders within
    // one. An id can come round again, so leftovers are removed next.
    m_scratch = fs::temp_directory_path()
        / ("wsadnik-test-" + std::to_string(processId()) + "-" + std::to_string(++serial));
    fs::remove_all(m_scratch);
    m_root = name.empty() ? m_scratch : m_scratch / name;
    fs::create_directories(m_root / "wsad");
}

AppFolder::~AppFolder()
{
    std::error_code ignored;
    // A test may have taken rights away from wsad/, which could keep its contents from being
    // deleted. Errors are ignored, as a destructor must not throw.
    fs::permissions(m_root / "wsad", fs::perms::owner_all, fs::perm_options::add, ignored);
#ifdef _WIN32
    // Windows deletes no file that carries the read-only mark.
    for (const auto& entry : fs::recursive_directory_iterator(m_scratch, ignored))
        fs::permissions(entry.path(), fs::perms::owner_write, fs::perm_options::add, ignored);
#endif
    fs::remove_all(m_scratch, ignored);
}

std::string AppFolder::write(std::string_view name, std::string_view bytes) const
{
    const fs::path file = m_root / name;
    writeFile(file, bytes);
    return file.string();
}

}  // namespace wsadnik::test

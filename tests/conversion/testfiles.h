#pragma once

#include "messagesink.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#ifdef _WIN32
#include <process.h>
#else
#include <csignal>
#include <functional>
#include <optional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace wsadnik::test {

inline int processId()
{
#ifdef _WIN32
    return _getpid();
#else
    return ::getpid();
#endif
}

// Every name in a folder, sorted: proves no temporary file is left behind.
inline std::vector<std::string> folderNames(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::ranges::sort(names);
    return names;
}

// An application folder of its own for each test, with an empty wsad/.
class AppFolder {
public:
    AppFolder()
    {
        static int serial = 0;
        m_root = std::filesystem::temp_directory_path()
            / ("wsadnik-test-" + std::to_string(processId()) + "-" + std::to_string(++serial));
        std::filesystem::remove_all(m_root);
        std::filesystem::create_directories(m_root / "wsad");
    }
    ~AppFolder()
    {
        std::error_code ignored;
        std::filesystem::permissions(m_root / "wsad", std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
#ifdef _WIN32
        // Windows deletes no file that carries the read-only mark.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(m_root, ignored))
            std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_write,
                                         std::filesystem::perm_options::add, ignored);
#endif
        std::filesystem::remove_all(m_root, ignored);
    }
    AppFolder(const AppFolder&) = delete;
    AppFolder& operator=(const AppFolder&) = delete;

    std::string path() const { return m_root.string(); }
    std::filesystem::path root() const { return m_root; }
    std::filesystem::path batch(std::string_view name) const { return m_root / "wsad" / name; }

    std::string write(std::string_view name, std::string_view bytes) const
    {
        const std::filesystem::path file = m_root / name;
        std::ofstream(file, std::ios::binary) << bytes;
        return file.string();
    }

    std::vector<std::string> batchFolder() const { return folderNames(m_root / "wsad"); }

private:
    std::filesystem::path m_root;
};

inline std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

#ifndef _WIN32
// Runs check in a child process whose files cannot grow past bytes, as on a
// full disk: writes fail with EFBIG instead of a signal. The child's wait
// status, which exits 0 when check held; nothing when it could not be
// started or waited for.
inline std::optional<int> statusWithFileLimit(rlim_t bytes, const std::function<bool()>& check)
{
    const pid_t child = fork();
    if (child < 0)
        return std::nullopt;
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{bytes, bytes};
        setrlimit(RLIMIT_FSIZE, &limit);
        _exit(check() ? 0 : 1);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child)
        return std::nullopt;
    return status;
}
#endif

class RecordingSink final : public MessageSink {
public:
    void tell(std::string_view text) override { messages.emplace_back(text); }
    std::vector<std::string> messages;
};

}  // namespace wsadnik::test

#pragma once

#include "messagesink.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace wsadnik::test {

int processId();

// A file's bytes; empty when it cannot be read.
std::string readFile(const std::filesystem::path& path);

void writeFile(const std::filesystem::path& path, std::string_view bytes);

// Every name in a folder, sorted: proves no temporary file is left behind.
std::vector<std::string> folderNames(const std::filesystem::path& folder);

// An application folder of its own for each test, with an empty wsad/. It is
// a scratch folder under the system's temporary folder, or, given a name, the
// folder of that name in one, for tests that keep files beside it. The
// scratch folder goes with everything in it.
class AppFolder {
public:
    explicit AppFolder(std::string_view name = {});
    ~AppFolder();
    AppFolder(const AppFolder&) = delete;
    AppFolder& operator=(const AppFolder&) = delete;

    std::string path() const { return m_root.string(); }
    std::filesystem::path root() const { return m_root; }
    std::filesystem::path scratch() const { return m_scratch; }
    std::filesystem::path batch(std::string_view name) const { return m_root / "wsad" / name; }

    // Writes a file in the application folder; its path.
    std::string write(std::string_view name, std::string_view bytes) const;

    std::vector<std::string> batchFolder() const { return folderNames(m_root / "wsad"); }

private:
    std::filesystem::path m_scratch;
    std::filesystem::path m_root;
};

class RecordingSink final : public MessageSink {
public:
    void tell(std::string_view text) override { messages.emplace_back(text); }
    std::vector<std::string> messages;
};

}  // namespace wsadnik::test

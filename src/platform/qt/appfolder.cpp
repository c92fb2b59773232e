/*
 * Answers with the executable's folder unless a non-empty override is set; setting an empty one
 * brings it back.
 */
#include "appfolder.h"

#include "files.h"

namespace wsadnik::platform {

namespace {
std::string g_testFolder;
}

std::string appFolder()
{
    return g_testFolder.empty() ? executableFolder() : g_testFolder;
}

void setAppFolderForTests(const std::string& folder) { g_testFolder = folder; }

}  // namespace wsadnik::platform

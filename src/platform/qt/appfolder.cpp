#include "appfolder.h"

#include "files.h"

namespace wsadnik::platform {

namespace {
std::string g_testFolder;
}

std::string ApplicationFolder()
{
    return g_testFolder.empty() ? applicationFolder() : g_testFolder;
}

void setApplicationFolderForTests(const std::string& folder) { g_testFolder = folder; }

}  // namespace wsadnik::platform

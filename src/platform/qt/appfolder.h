#pragma once

#include <string>

namespace wsadnik::platform {

// The folder holding the program file (native, UTF-8), where "load" and
// "wsad" lie. Tests point it at a temporary folder.
std::string ApplicationFolder();
void setApplicationFolderForTests(const std::string& folder);  // empty: the real one

}  // namespace wsadnik::platform

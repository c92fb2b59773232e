#pragma once

#include <string>

namespace wsadnik::platform {

// The application folder the windows take "load" from and write "wsad" to
// (native, UTF-8): the executable's folder, or a test's temporary one.
std::string appFolder();
void setAppFolderForTests(const std::string& folder);  // empty: the real one

}  // namespace wsadnik::platform

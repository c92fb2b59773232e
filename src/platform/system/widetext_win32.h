#pragma once

#include <string>
#include <string_view>

// Windows takes paths as UTF-16; the program holds them as UTF-8.
namespace wsadnik::platform {

std::wstring wide(std::string_view utf8);
std::string narrow(const std::wstring& text);

}  // namespace wsadnik::platform

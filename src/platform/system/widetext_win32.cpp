/*
 * Converts between UTF-8 and UTF-16 in two calls each way: the first measures the result, the
 * second fills a string of that size.
 */
#include "widetext_win32.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace wsadnik::platform {

std::wstring wide(std::string_view utf8)
{
    // The system call treats a length of zero as an error, so empty text returns early.
    if (utf8.empty())
        return {};
    // The length is passed, so no terminator is needed or counted: the two bytes of "ż" give n =
    // 1.
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()),
                                      nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
    return out;
}

std::string narrow(const std::wstring& text)
{
    if (text.empty())
        return {};
    // Here n counts bytes, not characters: a single "ż" gives 2.
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                      nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n,
                        nullptr, nullptr);
    return out;
}

}  // namespace wsadnik::platform

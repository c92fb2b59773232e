/*
 * Answers the path questions that need the system through the wide Win32 calls, turning text to
 * UTF-16 on the way in and back to UTF-8 on the way out.
 */
#include "paths.h"
#include "widetext_win32.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <shellapi.h>

namespace wsadnik::platform {

std::string programFile()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        // A result as long as the buffer means the path was cut, so the buffer doubles: 260, 520,
        // 1040. A failure gives 0 and ends the loop with an empty string.
        if (n < path.size()) {
            path.resize(n);
            return narrow(path);
        }
        path.resize(path.size() * 2);
    }
}

std::vector<std::string> commandLineArguments(int, char**)
{
    int count = 0;
    wchar_t** wideArgs = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> args;
    // A null array skips the loop and gives an empty list; LocalFree() accepts null.
    for (int i = 0; wideArgs && i < count; ++i)
        args.push_back(narrow(wideArgs[i]));
    LocalFree(wideArgs);
    return args;
}

bool isFolder(const std::string& path)
{
    const DWORD attributes = GetFileAttributesW(wide(path).c_str());
    // INVALID_FILE_ATTRIBUTES has every bit set and would pass the folder test by itself.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace wsadnik::platform

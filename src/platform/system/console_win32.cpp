/*
 * Picks an encoding by where the stream leads, then writes until the whole text is gone. print()
 * asks the handle: a console takes UTF-16 through printToConsole(), while a disk file, a pipe or a
 * device takes bytes that redirectedText() makes and printBytes() sends. redirectedText() first
 * converts the text in one piece, and goes character by character only when that fails.
 */
#include "console.h"
#include "consoletext_win32.h"
#include "widetext_win32.h"

#include <algorithm>
#include <string>

#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace wsadnik::platform {

namespace {

// Appends text in the code page if it holds every character of it.
bool appendExactly(std::wstring_view text, unsigned codePage, std::string& bytes)
{
    BOOL lost = FALSE;
    DWORD flags = WC_NO_BEST_FIT_CHARS;
    BOOL* lostAt = &lost;
    const int length = static_cast<int>(text.size());
    // This call only measures and tells of losses, so bytes stays untouched when the answer is
    // false.
    int n = WideCharToMultiByte(codePage, flags, text.data(), length, nullptr, 0, nullptr, lostAt);
    if (n == 0 && (GetLastError() == ERROR_INVALID_FLAGS || GetLastError() == ERROR_INVALID_PARAMETER)) {
        // Stateful and Unicode code pages take neither the flag nor the question.
        flags = 0;
        lostAt = nullptr;
        n = WideCharToMultiByte(codePage, flags, text.data(), length, nullptr, 0, nullptr, nullptr);
    }
    if (n <= 0 || lost)
        return false;
    const std::size_t start = bytes.size();
    bytes.resize(start + static_cast<std::size_t>(n));
    WideCharToMultiByte(codePage, flags, text.data(), length, bytes.data() + start, n, nullptr, lostAt);
    return true;
}

std::string_view asciiLookAlike(wchar_t c)
{
    switch (c) {
    case L'\u2018': case L'\u2019': case L'\u201A': case L'\u2032':
        return "'";
    case L'\u201C': case L'\u201D': case L'\u201E': case L'\u00AB': case L'\u00BB': case L'\u2033':
        return "\"";
    case L'\u2010': case L'\u2011': case L'\u2013': case L'\u2014': case L'\u2212':
        return "-";
    case L'\u2026':
        return "...";
    case L'\u00A0':
        return " ";
    default:
        return "?";
    }
}

PrintStatus printBytes(HANDLE handle, std::string_view text)
{
    while (!text.empty()) {
        DWORD done = 0;
        const DWORD want = static_cast<DWORD>(std::min<std::size_t>(text.size(), 1u << 30));
        if (!WriteFile(handle, text.data(), want, &done, nullptr) || done == 0) {
            // Both of these errors mean that the pipe's reader is gone.
            const DWORD error = GetLastError();
            return error == ERROR_BROKEN_PIPE || error == ERROR_NO_DATA ? PrintStatus::Closed
                                                                        : PrintStatus::Failed;
        }
        text.remove_prefix(done);
    }
    return PrintStatus::Printed;
}

PrintStatus printToConsole(HANDLE handle, std::string_view text)
{
    const std::wstring units = wide(text);
    std::wstring_view rest = units;
    while (!rest.empty()) {
        DWORD done = 0;
        // Small pieces, as a console may refuse a large buffer: 20000 units go as 8192, 8192 and
        // 3616 when each is taken whole.
        const DWORD want = static_cast<DWORD>(std::min<std::size_t>(rest.size(), 8192));
        if (!WriteConsoleW(handle, rest.data(), want, &done, nullptr) || done == 0)
            return PrintStatus::Failed;
        rest.remove_prefix(done);
    }
    return PrintStatus::Printed;
}

}  // namespace

std::string redirectedText(std::string_view text, unsigned codePage)
{
    std::string lines;
    lines.reserve(text.size() + text.size() / 32);
    for (const char c : text) {
        // The input must end its lines with "\n" alone: "\r\n" would come out as "\r\r\n".
        if (c == '\n')
            lines.push_back('\r');
        lines.push_back(c);
    }
    // UTF-8 is what lines already holds, and appendExactly() would take empty text for a failure,
    // its length being 0.
    if (codePage == CP_UTF8 || lines.empty())
        return lines;

    const std::wstring units = wide(lines);
    std::string bytes;
    if (appendExactly(units, codePage, bytes))
        return bytes;
    // Only character by character do the ones the code page lacks show.
    bytes.clear();
    for (std::size_t i = 0; i < units.size();) {
        // A surrogate pair goes as one character, so one that the code page lacks gives a single
        // "?", not two.
        const std::size_t length =
            IS_HIGH_SURROGATE(units[i]) && i + 1 < units.size() && IS_LOW_SURROGATE(units[i + 1]) ? 2 : 1;
        // In code page 852 a Polish letter passes as it is, while U+2026, which it lacks, becomes
        // "...".
        if (!appendExactly(std::wstring_view(units).substr(i, length), codePage, bytes))
            bytes += asciiLookAlike(units[i]);
        i += length;
    }
    return bytes;
}

// Windows raises no signal for a closed pipe: WriteFile fails, and printBytes() tells.
void preparePrinting() {}

PrintStatus print(Stream stream, std::string_view text)
{
    const HANDLE handle = GetStdHandle(stream == Stream::Out ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE)
        return PrintStatus::Failed;
    DWORD mode = 0;
    // GetConsoleMode succeeds only on a console handle, which makes it the test for one; mode
    // itself is not used.
    if (GetConsoleMode(handle, &mode))
        return printToConsole(handle, text);
    if (GetFileType(handle) == FILE_TYPE_DISK)
        return printBytes(handle, redirectedText(text, CP_UTF8));
    // Without a console there is no console code page; programs reading a
    // pipe then take the ANSI code page, as GetConsoleOutputCP's 0 (CP_ACP) says.
    const UINT codePage = GetConsoleOutputCP();
    return printBytes(handle, redirectedText(text, codePage != 0 ? codePage : GetACP()));
}

}  // namespace wsadnik::platform

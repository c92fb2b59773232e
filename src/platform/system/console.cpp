/*
 * Writes a text to standard output or standard error piece by piece until the system has taken all
 * of it or a write fails, and tells a closed pipe from other failures. On Windows a console gets
 * UTF-16, while files and pipes get bytes; elsewhere the bytes go out unchanged. There
 * preparePrinting() must run before the first print(), or a closed pipe can end the program.
 */
#include "console.h"

#include <algorithm>
#include <string>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <cerrno>
#include <csignal>
#include <unistd.h>
#endif

namespace wsadnik::platform {

#ifdef _WIN32

void preparePrinting() {}

namespace {

PrintStatus printBytes(HANDLE handle, std::string_view text)
{
    while (!text.empty()) {
        DWORD done = 0;
        // WriteFile takes a 32-bit count, so a longer text goes out in pieces of at most 1 GiB.
        const DWORD want = static_cast<DWORD>(std::min<std::size_t>(text.size(), 1u << 30));
        if (!WriteFile(handle, text.data(), want, &done, nullptr) || done == 0) {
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
    // MultiByteToWideChar fails on a length of 0.
    if (text.empty())
        return PrintStatus::Printed;
    // This first call only measures the UTF-16 text; the second fills it.
    const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                      nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
    std::wstring_view rest = wide;
    while (!rest.empty()) {
        DWORD done = 0;
        const DWORD want = static_cast<DWORD>(std::min<std::size_t>(rest.size(), 8192));
        if (!WriteConsoleW(handle, rest.data(), want, &done, nullptr) || done == 0)
            return PrintStatus::Failed;
        rest.remove_prefix(done);
    }
    return PrintStatus::Printed;
}

}  // namespace

PrintStatus print(Stream stream, std::string_view text)
{
    const HANDLE handle = GetStdHandle(stream == Stream::Out ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE)
        return PrintStatus::Failed;
    DWORD mode = 0;
    // Succeeds only for a console, and so tells it from a file or a pipe.
    if (GetConsoleMode(handle, &mode))
        return printToConsole(handle, text);
    // Lines end in CR LF in files and pipes, as text-mode streams write them here.
    std::string lines;
    lines.reserve(text.size() + text.size() / 32);
    for (const char c : text) {
        if (c == '\n')
            lines.push_back('\r');
        lines.push_back(c);
    }
    return printBytes(handle, lines);
}

#else

// With the signal ignored, write() fails with EPIPE instead, which print() reports as Closed.
void preparePrinting() { std::signal(SIGPIPE, SIG_IGN); }

PrintStatus print(Stream stream, std::string_view text)
{
    const int fd = stream == Stream::Out ? STDOUT_FILENO : STDERR_FILENO;
    while (!text.empty()) {
        const ssize_t n = ::write(fd, text.data(), text.size());
        // A signal came before anything was written, so the same write is tried again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n < 0 && errno == EPIPE ? PrintStatus::Closed : PrintStatus::Failed;
        // write() may take only a part: if it takes 4 bytes of 10, the loop goes on with the last
        // 6.
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    return PrintStatus::Printed;
}

#endif

}  // namespace wsadnik::platform

/*
 * Loops over write() until the whole text is out, and sorts a failure into a closed pipe or
 * anything else.
 */
#include "console.h"

#include <cerrno>
#include <csignal>
#include <unistd.h>

namespace wsadnik::platform {

void preparePrinting() { std::signal(SIGPIPE, SIG_IGN); }

PrintStatus print(Stream stream, std::string_view text)
{
    const int fd = stream == Stream::Out ? STDOUT_FILENO : STDERR_FILENO;
    while (!text.empty()) {
        const ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n < 0 && errno == EPIPE ? PrintStatus::Closed : PrintStatus::Failed;
        // A short write is no failure: of 10 bytes with 4 taken, 6 go next.
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    return PrintStatus::Printed;
}

}  // namespace wsadnik::platform

// wsadnik-eight-copy INPUT FOLDER SIZE...: the floor under `--kind all`. It
// reads INPUT once in blocks of 64 KiB and copies its bytes into one file
// per SIZE in FOLDER (0.out, 1.out, ...), each growing in step with the
// reading to exactly its SIZE, written in blocks of 64 KiB, flushed and
// closed, as the converter writes its batch files; no byte is looked at.
// What is left between the two is the converter's own work.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::size_t kBlock = 64 * 1024;

bool writeAll(int fd, const char* data, std::size_t size)
{
    while (size != 0) {
        const ssize_t n = write(fd, data, size);
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

struct Output {
    int fd = -1;
    std::uint64_t size = 0;     // the file's size when done
    std::uint64_t written = 0;  // into the buffer or the file so far
    std::vector<char> buffer;

    // Appends the bytes of from, again and again, until written reaches
    // upTo; writes each full block.
    bool grow(std::uint64_t upTo, std::string_view from)
    {
        while (written < upTo) {
            const std::size_t room = kBlock - buffer.size();
            const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>({upTo - written, room, from.size()}));
            buffer.insert(buffer.end(), from.data(), from.data() + n);
            written += n;
            if (buffer.size() == kBlock) {
                if (!writeAll(fd, buffer.data(), buffer.size()))
                    return false;
                buffer.clear();
            }
        }
        return true;
    }
};

}  // namespace

int main(int argc, char* argv[])
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: wsadnik-eight-copy INPUT FOLDER SIZE...\n");
        return 64;
    }
    const int input = open(argv[1], O_RDONLY | O_CLOEXEC);
    if (input < 0) {
        std::perror(argv[1]);
        return 1;
    }
    const off_t inputSize = lseek(input, 0, SEEK_END);
    lseek(input, 0, SEEK_SET);
    std::vector<Output> outputs(static_cast<std::size_t>(argc - 3));
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        const std::string_view text = argv[3 + i];
        if (std::from_chars(text.data(), text.data() + text.size(), outputs[i].size).ec != std::errc{}) {
            std::fprintf(stderr, "not a size: %s\n", argv[3 + i]);
            return 64;
        }
        const std::string path = std::string(argv[2]) + "/" + std::to_string(i) + ".out";
        outputs[i].fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (outputs[i].fd < 0) {
            std::perror(path.c_str());
            return 1;
        }
        outputs[i].buffer.reserve(kBlock);
    }
    std::vector<char> block(kBlock);
    std::uint64_t read = 0;
    std::string_view last;
    for (;;) {
        const ssize_t n = ::read(input, block.data(), block.size());
        if (n < 0) {
            std::perror(argv[1]);
            return 1;
        }
        if (n == 0)
            break;
        read += static_cast<std::uint64_t>(n);
        last = std::string_view(block.data(), static_cast<std::size_t>(n));
        for (Output& out : outputs) {
            const std::uint64_t due = inputSize > 0 ? out.size * read / static_cast<std::uint64_t>(inputSize) : 0;
            if (!out.grow(std::min(due, out.size), last))
                return 1;
        }
    }
    for (Output& out : outputs) {
        if (!out.grow(out.size, last.empty() ? std::string_view("\n") : last)
            || !writeAll(out.fd, out.buffer.data(), out.buffer.size()) || fsync(out.fd) != 0 || close(out.fd) != 0)
            return 1;
    }
    close(input);
    return 0;
}

// Writes Windows-1250's upper half, 0x80 to 0xFF, as the build machine's
// iconv reads it: one initializer a line, the byte's character or
// kNoCharacter. A byte has a character only when it reads as exactly one
// character that converts back to exactly this byte: no best fit, no
// irreversible step, no C1 control standing in for an undefined byte.
//   wsadnik-codepage-table OUTPUT
#include <iconv.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>

namespace {

constexpr const char* kCodePage = "WINDOWS-1250";
constexpr const char* kUnicode = "UTF-32BE";

class Converter {
public:
    Converter(const char* to, const char* from) : m_handle(iconv_open(to, from)) {}
    ~Converter()
    {
        if (ok())
            iconv_close(m_handle);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool ok() const { return m_handle != reinterpret_cast<iconv_t>(-1); }

    // All of in, converted reversibly, or nothing.
    std::optional<std::string> convert(std::string in)
    {
        iconv(m_handle, nullptr, nullptr, nullptr, nullptr);
        std::string out(16, '\0');
        char* from = in.data();
        std::size_t left = in.size();
        char* to = out.data();
        std::size_t room = out.size();
        if (iconv(m_handle, &from, &left, &to, &room) != 0 || left != 0)
            return std::nullopt;
        if (iconv(m_handle, nullptr, nullptr, &to, &room) != 0)
            return std::nullopt;
        out.resize(out.size() - room);
        return out;
    }

private:
    iconv_t m_handle;
};

constexpr std::uint32_t kNone = 0xFFFFFFFF;

std::uint32_t characterOf(Converter& decode, Converter& encode, unsigned char byte)
{
    const std::optional<std::string> unit = decode.convert(std::string(1, static_cast<char>(byte)));
    if (!unit || unit->size() != 4)
        return kNone;
    std::uint32_t c = 0;
    for (const char part : *unit)
        c = c << 8 | static_cast<unsigned char>(part);
    if ((c >= 0x80 && c <= 0x9F) || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF)
        return kNone;
    const std::optional<std::string> back = encode.convert(*unit);
    if (!back || *back != std::string(1, static_cast<char>(byte)))
        return kNone;
    return c;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: wsadnik-codepage-table OUTPUT\n");
        return 64;
    }
    Converter decode(kUnicode, kCodePage);
    Converter encode(kCodePage, kUnicode);
    if (!decode.ok() || !encode.ok()) {
        std::fprintf(stderr, "wsadnik-codepage-table: iconv knows no %s\n", kCodePage);
        return 1;
    }
    // The core takes the lower half for ASCII; a converter that disagrees
    // must stop the build, not change a byte.
    for (int byte = 0; byte < 0x80; ++byte) {
        if (characterOf(decode, encode, static_cast<unsigned char>(byte)) != std::uint32_t(byte)) {
            std::fprintf(stderr, "wsadnik-codepage-table: byte 0x%02X is not ASCII here\n", byte);
            return 1;
        }
    }
    std::string text = "// Made by wsadnik-codepage-table from the build machine's iconv.\n";
    for (int byte = 0x80; byte < 0x100; ++byte) {
        const std::uint32_t c = characterOf(decode, encode, static_cast<unsigned char>(byte));
        char line[64];
        if (c == kNone)
            std::snprintf(line, sizeof line, "kNoCharacter,  // 0x%02X\n", byte);
        else
            std::snprintf(line, sizeof line, "0x%04X,  // 0x%02X\n", static_cast<unsigned>(c), byte);
        text += line;
    }
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) {
        std::fprintf(stderr, "wsadnik-codepage-table: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}

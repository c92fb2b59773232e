#include "points.h"

#include <cstdio>
#include <iterator>
#include <vector>

namespace wsadnik::bench {

namespace {

// Point numbers with Polish letters (Łódź-15), in Windows-1250 and, as
// Notepad saves them, in UTF-8 without a byte order mark.
const char* const kLettersFormat = "\xA3\xF3" "d\x9F-%llu,%llu.%02llu,%llu.%02llu,%llu.%02llu,%s\r\n";
const char* const kUtf8LettersFormat =
    "\xC5\x81\xC3\xB3" "d\xC5\xBA-%llu,%llu.%02llu,%llu.%02llu,%llu.%02llu,%s\r\n";

// The line of each 8-bit shape, Mixed excepted: number, X, Y, H, kind code.
const char* const kLineFormats[] = {
    "%llu,%llu.%02llu,%llu.%02llu,%llu.%02llu,%s\r\n",
    "%llu, %llu.%02llu, %llu.%02llu, %llu.%02llu, %s\r\n",
    "%llu,\t%llu.%02llu,\t%llu.%02llu,\t%llu.%02llu,\t%s\r\n",
    "\"%llu\",\"%llu.%02llu\",\"%llu.%02llu\",\"%llu.%02llu\",\"%s\"\r\n",
    "%llu,%llu.%02llu,%llu.%02llu,%llu.%02llu,\"%s\"\r\n",
    "%llu, %llu.%02llu, %llu.%02llu, %llu.%02llu, \"%s\"\r\n",
    "\"%llu\",%llu.%02llu,%llu.%02llu,%llu.%02llu,%s\r\n",
    "\"%llu\",%llu.%02llu,\"%llu.%02llu\",%llu.%02llu,\"%s\"\r\n",
    " \"%llu\" , \"%llu.%02llu\" , \"%llu.%02llu\" , \"%llu.%02llu\" , \"%s\" \r\n",
};

}  // namespace

std::uintmax_t generatePoints(const std::filesystem::path& path, std::uint64_t records, Shape shape)
{
    static const char* const kCodes[] = {"W", "K", "W", "G", "E", "w", "K", "CO", "W", "T",
                                         "k", "TV", "W", "I", "G", "e", "tV", "co", "W", "t"};
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return 0;
    std::vector<char> buffer(1 << 20);
    std::setvbuf(file, buffer.data(), _IOFBF, buffer.size());
    const auto shapeIndex = static_cast<std::size_t>(shape);
    if (shape == Shape::Utf8)
        std::fputs("\xEF\xBB\xBF", file);
    if (shape == Shape::Utf16)
        std::fputs("\xFF\xFE", file);
    char line[128];
    for (std::uint64_t i = 0; i < records; ++i) {
        const std::uint64_t x = 551234512 + (i * 7919) % 9000000;
        const std::uint64_t y = 456789034 + (i * 104729) % 9000000;
        const std::uint64_t h = 15000 + (i * 31) % 20000;
        const char* format = kLineFormats[shape == Shape::Mixed ? i % std::size(kLineFormats)
                                          : shapeIndex < std::size(kLineFormats) ? shapeIndex
                                                                                : 0];
        if (shape == Shape::Letters)
            format = kLettersFormat;
        if (shape == Shape::Utf8Letters)
            format = kUtf8LettersFormat;
        const int n = std::snprintf(line, sizeof line, format, static_cast<unsigned long long>(i + 1),
                     static_cast<unsigned long long>(x / 100), static_cast<unsigned long long>(x % 100),
                     static_cast<unsigned long long>(y / 100), static_cast<unsigned long long>(y % 100),
                     static_cast<unsigned long long>(h / 100), static_cast<unsigned long long>(h % 100),
                     kCodes[i % std::size(kCodes)]);
        if (shape != Shape::Utf16) {
            std::fwrite(line, 1, static_cast<std::size_t>(n), file);
            continue;
        }
        for (int c = 0; c < n; ++c) {  // every character is ASCII
            std::fputc(line[c], file);
            std::fputc(0, file);
        }
    }
    std::fclose(file);
    return std::filesystem::file_size(path);
}

}  // namespace wsadnik::bench

#include "codepage.h"
#include "listinput.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace wsadnik {
namespace {

// Hands out at most `chunk` bytes per read, so that items cross refills.
class StringSource final : public ByteSource {
public:
    StringSource(std::string bytes, std::size_t chunk) : m_bytes(std::move(bytes)), m_chunk(chunk) {}
    std::ptrdiff_t read(char* buf, std::size_t size) override
    {
        const std::size_t n = std::min({size, m_chunk, m_bytes.size() - m_pos});
        std::memcpy(buf, m_bytes.data() + m_pos, n);
        m_pos += n;
        return static_cast<std::ptrdiff_t>(n);
    }

private:
    std::string m_bytes;
    std::size_t m_chunk;
    std::size_t m_pos = 0;
};

struct Outcome {
    std::vector<std::string> items;
    FormatProblem problem = FormatProblem::None;
    std::uint64_t line = 0;
    std::uint64_t item = 0;

    bool operator==(const Outcome&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Outcome& o)
{
    out << "{";
    for (const std::string& item : o.items)
        out << "[" << item << "]";
    return out << " problem " << static_cast<int>(o.problem) << " at " << o.line << ":" << o.item
               << "}";
}

// Reads items one by one, or in records of five when groupOfFive.
Outcome readAll(const std::string& bytes, std::size_t block, std::size_t chunk,
                bool groupOfFive = false)
{
    StringSource raw(bytes, chunk);
    std::unique_ptr<ByteSource> source = windows1250Source(raw);
    ListInputReader reader(*source, block);
    Outcome outcome;
    std::array<std::string_view, 5> items;
    const std::size_t group = groupOfFive ? 5 : 1;
    for (;;) {
        const auto result = reader.next(std::span(items).first(group));
        if (result == ListInputReader::Result::Group) {
            for (std::size_t i = 0; i < group; ++i)
                outcome.items.emplace_back(items[i]);
            continue;
        }
        if (result == ListInputReader::Result::FormatError) {
            outcome.problem = reader.problem();
            outcome.line = reader.problemLine();
            outcome.item = reader.problemItem();
        }
        return outcome;
    }
}

using Items = std::vector<std::string>;

Outcome items(Items list) { return {std::move(list)}; }
Outcome problem(Items before, FormatProblem p, std::uint64_t line, std::uint64_t item)
{
    return {std::move(before), p, line, item};
}

struct Rule {
    const char* name;
    std::string input;
    Outcome expected;
};

const std::vector<Rule>& rules()
{
    using P = FormatProblem;
    static const std::vector<Rule> table = {
        {"empty file", "", items({})},
        {"CR LF, LF and CR end lines", "a\r\nb\nc\rd", items({"a", "b", "c", "d"})},
        {"blank lines hold no item", "a\r\n\r\n   \r\n\t\nb\r\n", items({"a", "b"})},
        {"commas split a line", "1,2,3", items({"1", "2", "3"})},
        {"blanks and tabs around items dropped", " 1 ,\t2\t, 3 x ", items({"1", "2", "3 x"})},
        {"numbers keep their characters", "0012.50,-0.0,1e3,+7", items({"0012.50", "-0.0", "1e3", "+7"})},
        {"comma at line end leaves an empty item", "a,\r\nb", items({"a", "", "b"})},
        {"comma at file end leaves an empty item", "a,", items({"a", ""})},
        {"empty items between commas", ",,a", items({"", "", "a"})},
        {"quoted item keeps what stands between quotes", "\" a, b \",c", items({" a, b ", "c"})},
        {"blanks may follow a closing quote", "\"W\"  ,\"x\" \r\n", items({"W", "x"})},
        {"empty quoted item", "\"\",a", items({"", "a"})},
        {"quote inside an unquoted item is text", "ab\"c,d", items({"ab\"c", "d"})},
        {"Ctrl-Z ends the input", "a,b\x1A,c,d", items({"a", "b"})},
        {"Ctrl-Z on a line of its own", "a\r\n\x1A\r\nb", items({"a"})},
        {"tab inside an item is kept", "a\tb", items({"a\tb"})},
        {"8-bit letters copied byte for byte", "Obr\xEA" "b,\x80\xB9\xFF", items({"Obr\xEA" "b", "\x80\xB9\xFF"})},
        {"UTF-8 mark decoded", "\xEF\xBB\xBFObręb,ł", items({"Obr\xEA" "b", "\xB3"})},
        {"UTF-16LE mark decoded", std::string("\xFF\xFE" "a\0,\0\x05\x01\r\0\n\0", 12), items({"a", "\xB9"})},
        {"UTF-16BE mark decoded", std::string("\xFE\xFF\0a\0,\x01\x05", 8), items({"a", "\xB9"})},
        {"semicolon would shift columns", "1,a;b", problem({"1"}, P::Semicolon, 1, 2)},
        {"semicolon in a quoted item", "\"a;b\"", problem({}, P::Semicolon, 1, 1)},
        {"control character", "1\r\n2,a\x01" "b", problem({"1", "2"}, P::ControlCharacter, 2, 3)},
        {"NUL byte", std::string("a\0", 2), problem({}, P::ControlCharacter, 1, 1)},
        {"DEL byte", "a\x7F", problem({}, P::ControlCharacter, 1, 1)},
        {"byte undefined in Windows-1250", "a\x98", problem({}, P::NotWindows1250, 1, 1)},
        {"UTF-8 character outside Windows-1250", "\xEF\xBB\xBF" "a,日", problem({"a"}, P::NotWindows1250, 1, 2)},
        {"broken UTF-8", "\xEF\xBB\xBF" "a\xC3", problem({}, P::NotWindows1250, 1, 1)},
        {"unclosed quote at line end", "\"abc\r\nd", problem({}, P::UnclosedQuote, 1, 1)},
        {"unclosed quote at file end", "x,\"abc", problem({"x"}, P::UnclosedQuote, 1, 2)},
        {"text after closing quote", "\"a\"b,c", problem({}, P::TextAfterQuote, 1, 1)},
        {"doubled quote is not an escape", "\"a\"\"b\"", problem({}, P::TextAfterQuote, 1, 1)},
    };
    return table;
}

TEST(ListInput, RulesHoldWhereverReadsAndRefillsCut)
{
    // Tiny blocks and short reads put every boundary inside items, quotes and CR LF.
    const std::size_t blocks[] = {1, 2, 3, 5, ListInputReader::kDefaultBlock};
    const std::size_t chunks[] = {1, 3, 1 << 20};
    for (const Rule& rule : rules()) {
        for (std::size_t block : blocks) {
            for (std::size_t chunk : chunks) {
                SCOPED_TRACE(testing::Message() << rule.name << ", block " << block << ", chunk "
                                                << chunk);
                EXPECT_EQ(readAll(rule.input, block, chunk), rule.expected);
            }
        }
    }
}

TEST(ListInput, EveryFiveItemsFormARecordWhateverTheLines)
{
    struct Case {
        const char* name;
        std::string input;
        Outcome expected;
    };
    const Case cases[] = {
        {"ten items on one line", "1,2,3,4,W,5,6,7,8,K",
         items({"1", "2", "3", "4", "W", "5", "6", "7", "8", "K"})},
        {"record over a line end", "1,2\r\n3,4,W\r\n", items({"1", "2", "3", "4", "W"})},
        {"one item per line", "1\n2\n3\n4\nW\n", items({"1", "2", "3", "4", "W"})},
        {"seven items", "1,2,3,4,W\r\n5,6\r\n",
         problem({"1", "2", "3", "4", "W"}, FormatProblem::EndInsideRecord, 2, 8)},
        {"trailing comma makes a sixth item", "1,2,3,4,W,\r\n",
         problem({"1", "2", "3", "4", "W"}, FormatProblem::EndInsideRecord, 1, 7)},
        {"trailing blank lines are no record", "1,2,3,4,W\r\n\r\n  \r\n",
         items({"1", "2", "3", "4", "W"})},
    };
    for (const Case& c : cases) {
        for (std::size_t block : {std::size_t{1}, std::size_t{4}, ListInputReader::kDefaultBlock}) {
            SCOPED_TRACE(testing::Message() << c.name << ", block " << block);
            EXPECT_EQ(readAll(c.input, block, 1 << 20, true), c.expected);
        }
    }
}

TEST(ListInput, ItemLengthIsBounded)
{
    const std::string longest(kMaxItemBytes, 'x');
    for (std::size_t block : {std::size_t{7}, ListInputReader::kDefaultBlock}) {
        SCOPED_TRACE(block);
        EXPECT_EQ(readAll(longest + ",y", block, 1 << 20), items({longest, "y"}));
        EXPECT_EQ(readAll("y," + longest + "x", block, 1 << 20),
                  problem({"y"}, FormatProblem::ItemTooLong, 1, 2));
    }
}

}  // namespace
}  // namespace wsadnik

namespace wsadnik {
namespace {

// Records read five at a time take a fast path for plain lines; item by item
// they never do. Both must agree on every file, good or bad.
TEST(ListInput, FastPathAgreesWithTheGeneralRules)
{
    const char* const itemVariants[] = {
        "1", "5512345.12", "", " 2", "3 ", "\"4\"", "\"a,b\"", "a\tb", "Obr\xEA" "b", "0012.50",
        "W", "w", "TV", "x;y", "\x01", "\x98", "\"q\"x", "\"open", "ab\"c", "\xB9\xB9\xB9\xB9\xB9\xB9\xB9\xB9\xB9\xB9\xB9\xB9\xB9\xB9\xB9\xB9\xB9"};
    const char* const lineEnds[] = {"\r\n", "\n", "\r", ",\r\n", "\r\n\r\n"};
    std::uint32_t seed = 12345;
    const auto random = [&seed](std::uint32_t below) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % below;
    };
    for (int file = 0; file < 300; ++file) {
        std::string text;
        const int records = 1 + static_cast<int>(random(40));
        const bool clean = file % 3 == 0;  // mostly well-formed files too
        for (int r = 0; r < records; ++r) {
            for (int i = 0; i < 5; ++i) {
                const std::uint32_t pick = clean ? random(13) : random(std::size(itemVariants));
                text += itemVariants[pick];
                text += i < 4 ? (random(30) == 0 ? "\r\n" : ",") : "";
            }
            text += clean ? "\r\n" : lineEnds[random(std::size(lineEnds))];
        }
        for (std::size_t block : {std::size_t{16}, std::size_t{61}, ListInputReader::kDefaultBlock}) {
            SCOPED_TRACE(testing::Message() << "file " << file << ", block " << block);
            const Outcome one = readAll(text, block, 1 << 20, false);
            const Outcome five = readAll(text, block, 1 << 20, true);
            // Records take whole groups of five; item by item reads on to the
            // problem itself or the end.
            Outcome expected = one;
            expected.items.resize(one.items.size() - one.items.size() % 5);
            if (one.problem == FormatProblem::None && one.items.size() % 5 != 0) {
                EXPECT_EQ(five.problem, FormatProblem::EndInsideRecord);
                expected.problem = five.problem;
                expected.line = five.line;
                expected.item = one.items.size() + 1;
            }
            ASSERT_EQ(five, expected);
        }
    }
}

}  // namespace
}  // namespace wsadnik

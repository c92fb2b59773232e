// Every kernel of the scanner, at odd block sizes, against the reference
// reading of the rules, over generated files of every shape and mix.
#include "codeindex.h"
#include "kinds.h"
#include "listinput.h"
#include "listreading.h"
#include "pointshapes.h"
#include "reference.h"
#include "scan/kernel.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace wsadnik {
namespace {

using Record = std::array<std::string, 5>;

class Random {
public:
    explicit Random(std::uint32_t seed) : m_seed(seed) {}
    std::uint32_t below(std::uint32_t n)
    {
        m_seed = m_seed * 1103515245u + 12345u;
        return (m_seed >> 8) % n;
    }
    bool chance(std::uint32_t oneIn) { return below(oneIn) == 0; }

private:
    std::uint32_t m_seed;
};

using test::Item;
using test::LineShape;

// The shared shapes of lines, alone and by turns, and two of this test's
// own: a quoted kind code with blanks around it, and any item any way.
struct Case {
    std::string_view name;
    std::span<const LineShape> lines;  // record r in lines[r % size]; none: any way
};

const LineShape kKindQuotedBlanksAround[] = {
    {"kind code quoted, blanks around it, blanks after commas",
     {Item::Bare, Item::BlankAfterComma, Item::BlankAfterComma, Item::BlankAfterComma, Item::QuotedBlanksAround}},
};

std::vector<Case> cases()
{
    std::vector<Case> list;
    for (const test::FileShape& shape : test::kFileShapes) {
        if (shape.encoding == test::Encoding::Windows1250 && !shape.polishNumbers)
            list.push_back({shape.name, shape.lines});
    }
    list.push_back({kKindQuotedBlanksAround[0].name, kKindQuotedBlanksAround});
    list.push_back({"any mix", {}});
    return list;
}

// Items of every length, Polish letters among them; a text item may hold
// commas, which only quotes keep.
std::string itemText(Random& random, bool mayHoldCommas)
{
    static const char* const kTexts[] = {
        "15", "5512345.12", "0012.50", "", "-7", "Obr\xEA" "b", "\xB3\xF3\xBF", "a!b",
        "1234567890123456789012345678901234567890123456789012345678901234567890",
        "12345678901234567890123456789012345678901234567890123456789012345678901234567890"
        "12345678901234567890123456789012345678901234567890"};
    std::string text = kTexts[random.below(std::size(kTexts))];
    if (mayHoldCommas && random.chance(6))
        text += ", " + std::string(kTexts[random.below(4)]);
    return text;
}

const char* const kCodes[] = {"W", "w", "K", "TV", "tV", "CO", "G", "X", "WW"};

// Faults of content or structure, and items the bulk path leaves to the
// general rules.
const char* const kOddities[] = {"a;b", "\x01", "\x98", "\"open", "\"a\"x", "ab\"c", "\"a\" \"b\"",
                                 "\x1A", "a\rb", "\x7F", "\"a\"\"b\"", " \"a,b\"\t", "a\"b,c\""};

// A file of records in the case's shapes, line ends LF or CR LF. Blanks
// around a quoted item vary in width, tabs among them. With an oddity,
// sometimes that item in place of another, a blank line, a record over two
// lines or a line of six items.
std::string generate(const Case& shape, std::uint32_t seed, int records, const char* oddity = nullptr)
{
    const bool faults = oddity != nullptr;
    Random random(seed);
    std::string file;
    for (int r = 0; r < records; ++r) {
        const bool lf = random.chance(3);
        const char* const end = lf ? "\n" : "\r\n";
        if (faults && random.chance(40))
            file += random.chance(2) ? end : std::string("  \t") + end;
        for (std::size_t i = 0; i < 5; ++i) {
            const Item how = shape.lines.empty() ? static_cast<Item>(random.below(test::kItemWays))
                                                 : shape.lines[r % shape.lines.size()].items[i];
            const bool quotes = how == Item::Quoted || how == Item::QuotedBlankAfterComma
                                || how == Item::QuotedBlanksAround;
            std::string item = i == 4 ? kCodes[random.below(std::size(kCodes))] : itemText(random, quotes);
            std::string text;
            if (how == Item::QuotedBlanksAround && !random.chance(2))
                text += '\t';
            text += test::written(how, item, i == 0);
            if (how == Item::QuotedBlanksAround)
                text += ' ';
            if (faults && random.chance(80))
                text = oddity;
            file += text;
            if (i < 4)
                file += faults && random.chance(120) ? std::string(",") + end : ",";
        }
        if (faults && random.chance(150))
            file += ",6";
        file += end;
    }
    return file;
}

using reference::allKinds;
using reference::kindW;

// Every kernel and block size reads the file as the reference does, in bulk
// and record by record.
void checkEveryKernel(const std::string& bytes)
{
    const reference::Records expected = reference::recordsOf(reference::readByTheRules(bytes));
    for (const scan::Kernel* kernel : scan::kernels()) {
        const reference::KernelInUse use(*kernel);
        for (std::size_t block : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{7},
                                  std::size_t{63}, std::size_t{64}, std::size_t{65}, std::size_t{4096},
                                  ListInputReader::kDefaultBlock}) {
            SCOPED_TRACE(testing::Message() << "kernel " << kernel->name << ", block " << block);
            for (const CodeIndex* codes : {&allKinds(), &kindW()}) {
                ASSERT_EQ(reference::readWithListInput(bytes, 1 << 20, block, 64, codes),
                          reference::selected(expected, *codes))
                    << (codes == &kindW() ? "kind W" : "all kinds");
            }
            // Short reads and a room for a few records at a time.
            ASSERT_EQ(reference::readWithListInput(bytes, 1000, block, 3, &allKinds()),
                      reference::selected(expected, allKinds()))
                << "reads of 1000 bytes, 3 records at a time";
        }
    }
    ASSERT_EQ(reference::readWithListInput(bytes, 1 << 20, ListInputReader::kDefaultBlock), expected)
        << "record by record";
}

TEST(Scanner, EveryKernelReadsEveryShapeAsTheRulesSay)
{
    std::uint32_t seed = 1;
    for (const Case& shape : cases()) {
        for (const test::Encoding encoding : test::kEncodings) {
            SCOPED_TRACE(testing::Message() << shape.name << ", " << test::nameOf(encoding));
            checkEveryKernel(test::encoded(generate(shape, seed++, 120), encoding));
        }
    }
}

TEST(Scanner, EveryKernelLeavesFaultsAndOddLinesToTheRules)
{
    std::uint32_t seed = 1000;
    for (const Case& shape : cases()) {
        for (const char* oddity : kOddities) {
            SCOPED_TRACE(testing::Message() << shape.name << ", with " << testing::PrintToString(oddity));
            checkEveryKernel(generate(shape, seed++, 40, oddity));
        }
    }
}

// Every byte value in every place a byte can stand in a record, in blocks
// that are otherwise plain and in ones with blanks and quotes, so that each
// kernel's masks classify all 256 as the rules do.
TEST(Scanner, EveryKernelReadsEveryByteAsTheRulesSay)
{
    for (unsigned value = 0; value < 256; ++value) {
        const std::string b(1, static_cast<char>(value));
        SCOPED_TRACE(testing::Message() << "byte " << value);
        std::string file;
        for (int copy = 0; copy < 2; ++copy) {
            // The byte bare and quoted in each item, as the kind code, and
            // beside line ends and separators, past a block's edge the
            // second time.
            file += "1,2,3,4,W\r\n" + b + "1,2,3,4,W\r\n1" + b + ",2,3,4,W\n";
            file += "1,2,3,4," + b + "\r\n1,2,3,4,W" + b + "\n\"" + b + "\",2,3,4,W\r\n";
            file += " 1 , \"2" + b + "\" ,3,4, W \n1,2,3,4,\"" + b + "W\"\r\n" + b + "\r\n1,2,3,4,w\n";
            file += std::string(37 + copy * 5, ' ') + "\n";
        }
        checkEveryKernel(file);
        checkEveryKernel("\xEF\xBB\xBF" + file);
    }
}

// The one classification pass of each kernel, byte by byte: every value in
// every place of a block of otherwise plain text, its padding behind it.
TEST(Scanner, EveryKernelClassifiesEveryByteInEveryPlace)
{
    const auto isFault = [](unsigned b) {
        return (b < 0x20 && b != 0x09 && b != 0x0A && b != 0x0D) || b == ';' || b == 0x7F || b == 0x81 || b == 0x83
            || b == 0x88 || b == 0x90 || b == 0x98 || b == 0xC3 || b == 0xC4 || b == 0xC5;
    };
    std::array<char, 128> block{};
    for (const scan::Kernel* kernel : scan::kernels()) {
        for (unsigned value = 0; value < 256; ++value) {
            for (unsigned place = 0; place < 64; ++place) {
                SCOPED_TRACE(testing::Message() << kernel->name << ", byte " << value << " at " << place);
                block.fill('7');
                block[place] = static_cast<char>(value);
                const scan::Classes c = kernel->classify(block.data());
                const auto at = [place](bool yes) { return std::uint64_t{yes} << place; };
                EXPECT_EQ(c.lf, at(value == '\n'));
                EXPECT_EQ(c.comma, at(value == ','));
                EXPECT_EQ(c.cr, at(value == '\r'));
                EXPECT_EQ(c.quote, at(value == '"'));
                EXPECT_EQ(c.blank, at(value == ' ' || value == '\t'));
                EXPECT_EQ(c.fault, at(isFault(value)));
                // The quick test may miss no byte that needs a look.
                if (value == '"' || value == ' ' || value == '\t' || isFault(value)) {
                    EXPECT_FALSE(c.quiet);
                }
            }
        }
        block.fill('7');
        EXPECT_TRUE(kernel->classify(block.data()).quiet) << kernel->name;
    }
}

// Whether the kernel in use takes every line of bytes in bulk: the general
// path is asked only for the first record of no kind, to keep it for the
// user, and at the end.
void expectTakenInBulk(const std::string& bytes)
{
    reference::ChunkedSource source(bytes, bytes.size());
    ListInputReader reader(source);
    std::array<ListInputReader::Taken, 256> out;
    std::array<std::string_view, 5> items;
    std::size_t taken = 0;
    std::size_t general = 0;
    for (;;) {
        const std::size_t n = reader.nextRecords(out, allKinds());
        taken += n;
        if (n == out.size())
            continue;
        if (reader.next(items) != ListInputReader::Result::Group)
            break;
        ++general;
        EXPECT_EQ(allKinds().find(items[4]), CodeIndex::kNoKind) << items[4];
        reader.skipNoKind();
    }
    const reference::Records rules = reference::recordsOf(reference::readByTheRules(bytes));
    EXPECT_EQ(taken, reference::selected(rules, allKinds()).records.size());
    EXPECT_EQ(general, rules.skipped.count == 0 ? 0u : 1u);
    EXPECT_EQ(reader.skipped(), rules.skipped);
}

TEST(Scanner, EveryKernelTakesTheCommonShapesInBulk)
{
    // A line of one record with no fault never goes to the general rules:
    // all of the file comes from the bulk path in one call per 64 records.
    for (const Case& shape : cases()) {
        const std::string bytes = generate(shape, 99, 200);
        const reference::Records expected = reference::recordsOf(reference::readByTheRules(bytes));
        for (const scan::Kernel* kernel : scan::kernels()) {
            SCOPED_TRACE(testing::Message() << shape.name << ", kernel " << kernel->name);
            const reference::KernelInUse use(*kernel);
            ASSERT_EQ(reference::readWithListInput(bytes, 1 << 20, ListInputReader::kDefaultBlock, 64,
                                                   &allKinds()),
                      reference::selected(expected, allKinds()));
            expectTakenInBulk(bytes.substr(bytes.find('\n') + 1));
        }
    }
}

// Lines whose items a kernel trims by bit scans, as blanks, tabs and quotes
// stand around and inside them and the line's place in the block moves
// over two blocks: every item's first and last byte that is not blank,
// and the line itself, fall on each side of a block's edge. Every line is
// taken in bulk wherever it falls.
TEST(Scanner, EveryKernelTrimsItemsWhereverTheBlockEdgeFalls)
{
    const std::string lines =
        "  \"1\" ,2,3,4,W\r\n"
        " 1 ,\t2\t, \"3 \" ,\" \",W\r\n"
        "\"\" , ,\t\t,\"a,b\" ,  \"W\"  \n"
        "10,20,30,40, w \r\n"
        "  \t \r\n"
        "\"x\",\"y\",\"z\",\"h\",\"TV\"\n"
        " 5512345.12 , 4567890.34 , 150.00 , \"15\" ,\tK\t\r\n"
        "a,b,c,d,e\n"
        "  \"1234567890123456789012345678901234567890\" , 2 ,3 ,  \"4\" , \"W\" \r\n"
        "123456789012345678901234567890123456789012345678901234567890,\" 2 \",3,4,W\n"
        "1,2,3,4,\"  \"\r\n"
        "1,2,3,4,\"W\"\r\n"
        " 1,2 , 3,4 ,W \n"
        // Plain blocks, then a line that opens with a quote, or with
        // blanks and a quote, just past one.
        "1,2,3,4,W\r\n1,2,3,4,W\r\n1,2,3,4,W\r\n1,2,3,4,W\r\n1,2,3,4,W\r\n1,2,3,4,W\r\n1,2,3,4,W\r\n"
        "\"1\",2,3,4,W\r\n"
        "1,2,3,4,W\r\n1,2,3,4,W\r\n1,2,3,4,W\r\n1,2,3,4,W\r\n1,2,3,4,W\r\n1,2,3,4,W\r\n1,2,3,4,W\r\n"
        " \t\"1\",2,3,4,W\n";
    for (std::size_t shift = 0; shift < 130; ++shift) {
        SCOPED_TRACE(testing::Message() << "shifted by " << shift);
        // A first record whose point number moves the rest: the one block
        // of it, or two, are plain.
        const std::string file = std::string(shift, '9') + ",0,0,0,W\r\n" + lines + lines;
        const reference::Records expected = reference::recordsOf(reference::readByTheRules(file));
        for (const scan::Kernel* kernel : scan::kernels()) {
            SCOPED_TRACE(kernel->name);
            const reference::KernelInUse use(*kernel);
            ASSERT_EQ(reference::readWithListInput(file, 1 << 20, ListInputReader::kDefaultBlock, 64, &allKinds()),
                      reference::selected(expected, allKinds()));
            expectTakenInBulk(file);
        }
        if (shift % 13 == 0)
            checkEveryKernel(file);
    }
}

}  // namespace
}  // namespace wsadnik

/*
 * Runs the list reader over bytes in memory and compares what it gives with a table of rules
 * written by hand, with a reference reader, and with its own readings by other paths. readAll
 * turns one reading into an Outcome; selected and asRecords recast an Outcome so that readings
 * item by item, in fives and in bulk can be compared. Block and chunk sizes move the places where
 * the input is cut, and must not change a result. The last test asks the same of the notes the
 * reader keeps on lines and UTF-8 letters.
 */
#include "codeindex.h"
#include "kinds.h"
#include "listinput.h"
#include "listreading.h"
#include "pointshapes.h"
#include "reference.h"
#include "scan/kernel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace wsadnik {
namespace {

// A fault of an item's content, at the item's place in the file.
struct Fault {
    FormatProblem problem;
    std::uint64_t line;
    std::uint64_t item;

    bool operator==(const Fault&) const = default;
};

// All that one reading gave, in one value, so that a single comparison covers the items, the
// structural fault that stopped the reading and the content faults that did not. A reading that
// reaches the end of the input leaves problem at None, and line and item at 0.
struct Outcome {
    std::vector<std::string> items;
    FormatProblem problem = FormatProblem::None;
    std::uint64_t line = 0;
    std::uint64_t item = 0;
    std::vector<Fault> faults = {};  // the first of each group that has one

    bool operator==(const Outcome&) const = default;
};

// Lets a failed comparison print both outcomes in readable form. Problems appear as the numbers of
// their enumerators.
std::ostream& operator<<(std::ostream& out, const Outcome& o)
{
    out << "{";
    for (const std::string& item : o.items)
        out << "[" << item << "]";
    for (const Fault& f : o.faults)
        out << " fault " << static_cast<int>(f.problem) << " at " << f.line << ":" << f.item;
    return out << " problem " << static_cast<int>(o.problem) << " at " << o.line << ":" << o.item
               << "}";
}

// The kinds whose records the converter writes: in bulk only theirs come.
using reference::allKinds;
using reference::kindW;


// Items 1-4 of a record the bulk path gave.
std::array<std::string, 4> itemsOf(const ListInputReader::Taken& record)
{
    // A record comes in one of two forms: four separate items, or one joined text with commas
    // between them. An empty joined text marks the first form, which is unambiguous because a
    // joined record has at least its three commas.
    if (record.joined.empty())
        return {std::string(record.items[0]), std::string(record.items[1]),
                std::string(record.items[2]), std::string(record.items[3])};
    // Splits the joined form at its commas: "1,2,,4" gives "1", "2", "" and "4". This works only
    // while no item has a comma of its own. A character after a fourth comma makes at() throw, and
    // a wrong number of commas without one fails the check below.
    std::array<std::string, 4> items;
    std::size_t slot = 0;
    for (char c : record.joined) {
        if (c == ',')
            ++slot;
        else
            items.at(slot) += c;
    }
    EXPECT_EQ(slot, 3u) << record.joined;
    return items;
}

// Reads items one by one, or in records of five when groupOfFive, and with
// bulk as the converter does: records in bulk while the reader gives them,
// one by one otherwise, keeping only the records of the selected kinds, each
// with a placeholder for its kind code.
Outcome readAll(const std::string& bytes, std::size_t block, std::size_t chunk,
                bool groupOfFive = false, std::size_t bulk = 0, const CodeIndex* select = nullptr)
{
    // The chunk comes before the block here, the reverse of readAll's own parameters. Both are
    // sizes, so the compiler would not notice a swap.
    reference::WholeFileReading reading(bytes, chunk, block);
    ListInputReader& reader = reading.reader();
    Outcome outcome;
    std::array<std::string_view, 5> items;
    std::vector<ListInputReader::Taken> records(bulk);
    // Reading in bulk implies groups of five even when groupOfFive is false, since next() has to
    // take up whole records where a bulk run stops.
    const std::size_t group = groupOfFive || bulk != 0 ? 5 : 1;
    for (;;) {
        if (bulk != 0) {
            // The selection is dereferenced here, so a nonzero bulk needs a non-null select.
            const std::size_t taken = reader.nextRecords(records, *select);
            for (std::size_t r = 0; r < taken; ++r) {
                for (const std::string& item : itemsOf(records[r]))
                    outcome.items.push_back(item);
                outcome.items.push_back("taker " + std::to_string(records[r].taker));
            }
            // A full batch says nothing about why it ended, so bulk is tried again. A shorter one,
            // even an empty one, means the reader stopped by itself; next() then has to deal with
            // what stands there, be it an odd record, a fault or the end, or the loop would never
            // move on.
            if (taken == bulk)
                continue;
        }
        const auto result = reader.next(std::span(items).first(group));
        if (result == ListInputReader::Result::Group) {
            // The kind code is the fifth item, so a selection makes sense only with groups of
            // five. With single items, items[4] would stay empty.
            if (select != nullptr) {
                const int taker = select->find(items[4]);
                // Passing over the record here also skips the fault check below, so the content
                // faults of unselected records are left out, just as selected() leaves them out.
                if (taker < 0)
                    continue;
                items[4] = {};
                for (std::size_t i = 0; i < 4; ++i)
                    outcome.items.emplace_back(items[i]);
                outcome.items.push_back("taker " + std::to_string(taker));
            } else {
                for (std::size_t i = 0; i < group; ++i)
                    outcome.items.emplace_back(items[i]);
            }
            // Asks about the group just read, and at most one fault is recorded for it. Item by
            // item this yields one fault per faulty item, in fives one per faulty record;
            // asRecords evens out that difference.
            if (const auto* fault = reader.contentFault(group))
                outcome.faults.push_back({fault->problem, fault->line, fault->item});
            continue;
        }
        // Any result left over that is not a format error is the plain end of the input, for which
        // the three fields keep their initial values.
        if (result == ListInputReader::Result::FormatError) {
            outcome.problem = reader.problem();
            outcome.line = reader.problemLine();
            outcome.item = reader.problemItem();
        }
        return outcome;
    }
}

// What the converter takes of records read in fives: those of the selected
// kinds, as readAll gives them in bulk.
Outcome selected(const Outcome& five, const CodeIndex& select)
{
    // Starts from a full copy to keep problem, line and item: a structural fault stops the reading
    // whichever kinds are selected.
    Outcome kept = five;
    kept.items.clear();
    kept.faults.clear();
    std::vector<bool> taken;
    // Expects whole records, five items each with the code last. Four items are copied and the
    // fifth becomes the taker's number, which is what readAll writes in bulk.
    for (std::size_t r = 0; r + 5 <= five.items.size(); r += 5) {
        const int taker = select.find(five.items[r + 4]);
        taken.push_back(taker >= 0);
        if (taker < 0)
            continue;
        kept.items.insert(kept.items.end(), five.items.begin() + r, five.items.begin() + r + 4);
        kept.items.push_back("taker " + std::to_string(taker));
    }
    for (const Fault& fault : five.faults) {
        // Item numbers start at 1, so one is subtracted before the division: items 6 to 10 belong
        // to record 1, the second one. A fault beyond the last whole record would make at() throw.
        if (taken.at((fault.item - 1) / 5))
            kept.faults.push_back(fault);
    }
    return kept;
}

using Items = std::vector<std::string>;

// The expected outcome of a reading that gets to the end of its input, with or without content
// faults on the way.
Outcome items(Items list, std::vector<Fault> faults = {})
{
    return {std::move(list), FormatProblem::None, 0, 0, std::move(faults)};
}
// The expected outcome of a reading that a structural fault stops. The list holds what was given
// before it; the faulty item itself is not in it, nor, when reading in fives, are the earlier
// items of its record.
Outcome problem(Items before, FormatProblem p, std::uint64_t line, std::uint64_t item)
{
    return {std::move(before), p, line, item};
}

// One row of the table: an input and what reading it item by item gives, whatever the block and
// chunk.
struct Rule {
    const char* name;
    std::string input;
    Outcome expected;
};

// Byte 0x81 in the expected items has two sources. In a Windows-1250 file it is the input byte
// itself, copied; in a Unicode file it is the mark put in place of a character the code page lacks
// or of a broken sequence. Either way the item gets the fault NotWindows1250, because that byte is
// undefined there.
const std::vector<Rule>& rules()
{
    using P = FormatProblem;
    // Literals are split after some hex escapes because an escape takes in all the hex digits that
    // follow: "\xEA" "b" is two bytes, while "\xEAb" would be one number too large for a char.
    // Inputs with NUL bytes pass their length, since a string built from the literal alone would
    // end at the first NUL. The length has to be corrected whenever such a row is edited.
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
        // Content faults mark the item and the reading goes on.
        {"semicolon would shift columns", "1,a;b,c", items({"1", "a;b", "c"}, {{P::Semicolon, 1, 2}})},
        {"semicolon in a quoted item", "\"a;b\"", items({"a;b"}, {{P::Semicolon, 1, 1}})},
        {"control character", "1\r\n2,a\x01" "b", items({"1", "2", "a\x01" "b"}, {{P::ControlCharacter, 2, 3}})},
        {"DEL byte", "a\x7F", items({"a\x7F"}, {{P::ControlCharacter, 1, 1}})},
        {"the first fault of an item counts", "a\x01;", items({"a\x01;"}, {{P::ControlCharacter, 1, 1}})},
        {"byte undefined in Windows-1250", "a\x98", items({"a\x98"}, {{P::NotWindows1250, 1, 1}})},
        {"each item its own fault", "\x81,\x83,\x88,\x90\n\x98",
         items({"\x81", "\x83", "\x88", "\x90", "\x98"},
               {{P::NotWindows1250, 1, 1}, {P::NotWindows1250, 1, 2}, {P::NotWindows1250, 1, 3},
                {P::NotWindows1250, 1, 4}, {P::NotWindows1250, 2, 5}})},
        // Unicode files: nothing is dropped, whatever cannot be held is marked.
        {"UTF-8 character outside Windows-1250", "\xEF\xBB\xBF" "a,日", items({"a", "\x81"}, {{P::NotWindows1250, 1, 2}})},
        {"broken UTF-8", "\xEF\xBB\xBF" "a\xC3", items({"a\x81"}, {{P::NotWindows1250, 1, 1}})},
        {"UTF-8 zero width space", "\xEF\xBB\xBF" "1\u200B" "2", items({"1\x81" "2"}, {{P::NotWindows1250, 1, 1}})},
        {"UTF-8 right-to-left override", "\xEF\xBB\xBF" "2\u202E" "34", items({"2\x81" "34"}, {{P::NotWindows1250, 1, 1}})},
        {"UTF-8 second byte order mark", "\xEF\xBB\xBF" "a,\xEF\xBB\xBF" "b", items({"a", "\x81" "b"}, {{P::NotWindows1250, 1, 2}})},
        {"UTF-8 invisible kind code", "\xEF\xBB\xBF" "W\u200B", items({"W\x81"}, {{P::NotWindows1250, 1, 1}})},
        {"UTF-8 soft hyphen is in the code page", "\xEF\xBB\xBF" "a\u00AD", items({"a\xAD"})},
        {"UTF-8 C1 control", "\xEF\xBB\xBF" "a\xC2\x81", items({"a\x81"}, {{P::NotWindows1250, 1, 1}})},
        {"UTF-8 broken sequences, one mark per broken part", "\xEF\xBB\xBF" "\xC0\xAF,\xED\xA0\x80,\xE2\x82" "x",
         items({"\x81\x81", "\x81\x81\x81", "\x81" "x"},
               {{P::NotWindows1250, 1, 1}, {P::NotWindows1250, 1, 2}, {P::NotWindows1250, 1, 3}})},
        {"UTF-8 beyond the first plane", "\xEF\xBB\xBF" "\xF0\x9F\x98\x80", items({"\x81"}, {{P::NotWindows1250, 1, 1}})},
        {"UTF-8 control character", "\xEF\xBB\xBF" "a\x01", items({"a\x01"}, {{P::ControlCharacter, 1, 1}})},
        {"UTF-16LE zero width space", std::string("\xFF\xFE" "1\0\x0B\x20" "2\0", 8), items({"1\x81" "2"}, {{P::NotWindows1250, 1, 1}})},
        {"UTF-16BE second byte order mark", std::string("\xFE\xFF\0a\xFE\xFF", 6), items({"a\x81"}, {{P::NotWindows1250, 1, 1}})},
        {"UTF-16LE lone high surrogate", std::string("\xFF\xFE\x00\xD8" "a\0", 6), items({"\x81" "a"}, {{P::NotWindows1250, 1, 1}})},
        {"UTF-16LE lone low surrogate", std::string("\xFF\xFE" "a\0\x00\xDC", 6), items({"a\x81"}, {{P::NotWindows1250, 1, 1}})},
        {"UTF-16LE surrogate pair is one character", std::string("\xFF\xFE\x3D\xD8\x00\xDE", 6), items({"\x81"}, {{P::NotWindows1250, 1, 1}})},
        {"UTF-16LE cut-off last byte", std::string("\xFF\xFE" "a\0b", 5), items({"a\x81"}, {{P::NotWindows1250, 1, 1}})},
        {"UTF-16BE high surrogate at the end", std::string("\xFE\xFF\0a\xD8\0", 6), items({"a\x81"}, {{P::NotWindows1250, 1, 1}})},
        {"UTF-16LE control character", std::string("\xFF\xFE" "a\0\x7F\0", 6), items({"a\x7F"}, {{P::ControlCharacter, 1, 1}})},
        {"UTF-16LE Ctrl-Z ends the input", std::string("\xFF\xFE" "a\0\x1A\0" "b\0", 8), items({"a"})},
        {"unclosed quote at line end", "\"abc\r\nd", problem({}, P::UnclosedQuote, 1, 1)},
        {"unclosed quote at file end", "x,\"abc", problem({"x"}, P::UnclosedQuote, 1, 2)},
        {"text after closing quote", "\"a\"b,c", problem({}, P::TextAfterQuote, 1, 1)},
        // No text holds a NUL byte: the reading ends there.
        {"NUL byte", std::string("a\0", 2), problem({}, P::NulByte, 1, 1)},
        {"NUL byte starting an item", std::string("a\r\nb, \0", 7), problem({"a", "b"}, P::NulByte, 2, 3)},
        {"NUL byte in quotes", std::string("\"a\0\"", 4), problem({}, P::NulByte, 1, 1)},
        {"NUL byte after a closing quote", std::string("x,\"a\" \0", 7), problem({"x"}, P::NulByte, 1, 2)},
        {"NUL byte after UTF-8's mark", std::string("\xEF\xBB\xBF" "a\0", 5), problem({}, P::NulByte, 1, 1)},
        {"NUL byte after a Ctrl-Z", std::string("a\x1A\0", 3), items({"a"})},
        {"UTF-16LE NUL character is a control character", std::string("\xFF\xFE" "a\0\0\0", 6),
         items({std::string("a\0", 2)}, {{P::ControlCharacter, 1, 1}})},
        {"doubled quote is not an escape", "\"a\"\"b\"", problem({}, P::TextAfterQuote, 1, 1)},
    };
    return table;
}

// What the reference reading of the rules makes of a file, item by item.
Outcome byTheReference(const std::string& bytes)
{
    // Takes the items and faults from the reference's own types into an Outcome, so that it can be
    // compared with the same expected values as the reader.
    const reference::Items read = reference::readByTheRules(bytes);
    Outcome outcome;
    for (const reference::Item& item : read.items) {
        outcome.items.push_back(item.text);
        // The reference keeps a fault field with each item, while Outcome lists real faults only,
        // so the empty ones are dropped.
        if (item.fault.problem != FormatProblem::None)
            outcome.faults.push_back({item.fault.problem, item.fault.line, item.fault.item});
    }
    outcome.problem = read.structure.problem;
    outcome.line = read.structure.line;
    outcome.item = read.structure.item;
    return outcome;
}

// Holds the reference to the same table as the reader. A rule changed in one of them alone makes
// this test or the next one fail.
TEST(ListInput, TheReferenceReadsTheRulesAsTheTableSays)
{
    for (const Rule& rule : rules()) {
        SCOPED_TRACE(rule.name);
        EXPECT_EQ(byTheReference(rule.input), rule.expected);
    }
}

TEST(ListInput, RulesHoldWhereverReadsAndRefillsCut)
{
    // Tiny blocks and short reads put every boundary inside items, quotes and CR LF.
    const std::size_t blocks[] = {1, 2, 3, 5, ListInputReader::kDefaultBlock};
    // A chunk of 1 << 20 is longer than any input in the table, so there the chunk cuts nothing
    // and the block alone decides. Chunks of 1 and 3 cut inside UTF-8 sequences and UTF-16 units
    // as well.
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

// Line ends separate items but do not end records, so a record may cross lines and a line may hold
// several. The expected outcomes are for reading in fives; for bulk they go through selected()
// first.
TEST(ListInput, EveryFiveItemsFormARecordWhateverTheLines)
{
    // These blanks follow the last line end and hold no item, so they lengthen the input without
    // changing what is expected of it.
    const std::string room(200, ' ');
    struct Case {
        const char* name;
        std::string input;
        Outcome expected;
    };
    // An input that ends inside a record is reported at the number the next item would have had,
    // on the line of the last item. Seven items give item 8. "1,2,3,4,W," has six, the last one
    // empty, and gives item 7. The items of the unfinished record are not given.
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
        // Short lines with room behind them, as the fast paths take them
        // (never the first record: the first read holds only three bytes).
        {"quoted items", "0,0,0,0,K\r\n\"1\",\"2,5\",\"\",\" 4 \",\"W\"\r\n" + room,
         items({"0", "0", "0", "0", "K", "1", "2,5", "", " 4 ", "W"})},
        {"every item quoted, blanks inside", "0,0,0,0,K\r\n\"1\",\" 2\",\"\",\"4 \",\"W\"\r\n" + room,
         items({"0", "0", "0", "0", "K", "1", " 2", "", "4 ", "W"})},
        {"one character between quoted items", "0,0,0,0,K\r\n\"1\"x\"2\",\"3\",\"4\",\"W\"\r\n" + room,
         problem({"0", "0", "0", "0", "K"}, FormatProblem::TextAfterQuote, 2, 6)},
        {"a lone quote among quoted items", "0,0,0,0,K\r\n\"1\",\",\"3\",\"4\",\"W\"\r\n" + room,
         problem({"0", "0", "0", "0", "K"}, FormatProblem::TextAfterQuote, 2, 7)},
        {"a blank after a closing quote", "0,0,0,0,K\r\n\"1\" ,\"2\",\"3\",\"4\",\"W\"\r\n" + room,
         items({"0", "0", "0", "0", "K", "1", "2", "3", "4", "W"})},
        {"quoted and plain items, blanks around", "0,0,0,0,K\r\n \"1\" , 2 ,\"3\",4\t, W \r\n" + room,
         items({"0", "0", "0", "0", "K", "1", "2", "3", "4", "W"})},
        {"blanks after commas", "0,0,0,0,K\r\n1, 2, 3 ,\t, W\r\n" + room,
         items({"0", "0", "0", "0", "K", "1", "2", "3", "", "W"})},
        {"a quote inside a plain item", "0,0,0,0,K\r\n1,a\"b,c\"d,4,W\r\n" + room,
         items({"0", "0", "0", "0", "K", "1", "a\"b", "c\"d", "4", "W"})},
        {"six items on a line", "0,0,0,0,K\r\n1,2,3,4,W,6\r\n" + room,
         problem({"0", "0", "0", "0", "K", "1", "2", "3", "4", "W"}, FormatProblem::EndInsideRecord, 2, 12)},
        {"four items on a line", "0,0,0,0,K\r\n1,2,3,W\r\n" + room,
         problem({"0", "0", "0", "0", "K"}, FormatProblem::EndInsideRecord, 2, 10)},
    };
    for (const Case& c : cases) {
        for (std::size_t block : {std::size_t{1}, std::size_t{4}, ListInputReader::kDefaultBlock}) {
            SCOPED_TRACE(testing::Message() << c.name << ", block " << block);
            EXPECT_EQ(readAll(c.input, block, 1 << 20, true), c.expected);
            for (const scan::Kernel* kernel : scan::kernels()) {
                // Has to be a named object: it lives until the end of the loop body, while a
                // temporary would be destroyed before the reading below starts.
                const reference::KernelInUse use(*kernel);
                // Room for 64 records is more than any of these inputs holds, so no batch comes
                // back full, and next() is asked after each bulk attempt.
                EXPECT_EQ(readAll(c.input, block, 1 << 20, false, 64, &allKinds()),
                          selected(c.expected, allKinds()))
                    << kernel->name;
            }
        }
    }
}

// The limit applies to the item as it is given: blanks outside it do not count, blanks inside
// quotes do. The reader therefore cannot refuse an item merely because many blanks follow it.
TEST(ListInput, ItemLengthIsBoundedWithoutItsBlanks)
{
    const std::string longest(kMaxItemBytes, 'x');
    // Three times the limit, so a reader that counted blanks would fail. Followed by "x", the same
    // blanks stand inside the item and make it too long; followed by a comma or the end of the
    // file, they are dropped.
    const std::string blanks(3 * kMaxItemBytes, ' ');
    struct Case {
        const char* name;
        std::string input;
        Outcome expected;
    };
    const Case cases[] = {
        {"64 KiB", longest + ",y", items({longest, "y"})},
        {"64 KiB and blanks around it", "y," + blanks + longest + blanks + "\t,z",
         items({"y", longest, "z"})},
        {"64 KiB and blanks at the end of the file", longest + blanks, items({longest})},
        {"64 KiB quoted", "\"" + longest + "\"" + blanks, items({longest})},
        {"one byte more", "y," + longest + "x", problem({"y"}, FormatProblem::ItemTooLong, 1, 2)},
        {"one byte more after blanks", longest + blanks + "x", problem({}, FormatProblem::ItemTooLong, 1, 1)},
        {"blanks inside quotes count", "\"" + longest + " \"", problem({}, FormatProblem::ItemTooLong, 1, 1)},
    };
    for (const Case& c : cases) {
        // With a block of 7 bytes one item stretches over thousands of refills, so the trimming
        // and the length count have to carry over from one to the next.
        for (std::size_t block : {std::size_t{7}, std::size_t{70000}, ListInputReader::kDefaultBlock}) {
            SCOPED_TRACE(testing::Message() << c.name << ", block " << block);
            EXPECT_EQ(readAll(c.input, block, 1 << 20), c.expected);
        }
    }
}

}  // namespace
}  // namespace wsadnik

namespace wsadnik {
namespace {

// Item by item never groups, so the first fault of each record is found by hand.
Outcome asRecords(Outcome one, const Outcome& five)
{
    // The structural fault is kept as it is: line and item number do not depend on how the items
    // are grouped.
    Outcome expected = one;
    // Drops the items of an unfinished last record, which a reading in fives never gives: 13 items
    // become 10.
    expected.items.resize(one.items.size() - one.items.size() % 5);
    expected.faults.clear();
    // Stands for no record yet; no index computed below can be equal to it.
    std::size_t record = SIZE_MAX;
    for (const Fault& fault : one.faults) {
        const std::size_t at = (fault.item - 1) / 5;
        // Keeps the first fault of each complete record, relying on faults being in file order.
        // With 13 items and faults at items 7, 9 and 12, the records are 1, 1 and 2: item 7 is
        // kept, 9 is a second fault of the same record, and 12 lies in the unfinished one.
        if (at != record && at < expected.items.size() / 5)
            expected.faults.push_back(fault);
        record = at;
    }
    // Item by item, a file that stops inside a record ends normally, so the fault has to be added
    // here. The item number is worked out from the count, but the line is taken from the reading
    // in fives, because the other reading gives none; this comparison therefore does not check
    // that line.
    if (one.problem == FormatProblem::None && one.items.size() % 5 != 0) {
        EXPECT_EQ(five.problem, FormatProblem::EndInsideRecord);
        expected.problem = five.problem;
        expected.line = five.line;
        expected.item = one.items.size() + 1;
    }
    return expected;
}

// Records read five at a time take a fast path for the common shapes; item by
// item they never do. Both must agree on every file, good or bad, in every
// encoding: the same items, the same first fault of each record, the same
// structural fault at the same place.
TEST(ListInput, FastPathAgreesWithTheGeneralRules)
{
    const char* const itemVariants[] = {
        // Clean: plain, blanks around, quoted.
        "1", "5512345.12", "", " 2", "3 ", "\t7 \t", "\"4\"", " \"5\" ", "\"a,b\"", "a\tb",
        "Obr\xEA" "b", "0012.50", "W", "w", " W", "\"W\"", "TV", "tV ", "\"\"", "  ",
        "\" x \"", "\"a,b,c,d\"", "a\"b\"c", "ab\"c", "a!b",
        "12345678901234567890123456789012345678901234567890123456789012345678901234567890",
        "\xB9\xB9\xB9\xB9\xB9\xB9\xB9\xB9\xB9\xB9\xB9\xB9\xB9\xB9\xB9\xB9\xB9",
        // Faulty content, then faulty structure.
        "x;y", "\x01", "\x98", "\"\x98\"", "\"a;\"",
        "\"q\"x", "\"open", "\"a\" \"b\"", "\"a\"\"b\"", "\"a\"x\"b\"", "\""};
    // These two numbers are the ends of the groups in the list above: the first 27 variants are
    // clean, the first 32 have sound structure. Drawing below one of them picks from those groups
    // alone, so a new variant has to go into its group and raise the numbers after it.
    constexpr std::uint32_t kClean = 27;
    constexpr std::uint32_t kGoodStructure = 32;
    const char* const lineEnds[] = {"\r\n", "\n", "\r", ",\r\n", "\r\n\r\n", " \r\n"};
    // A fixed seed and a generator of its own give the same 600 files on every run and platform,
    // so the file number in a failure message is enough to find the case again. One more or one
    // fewer call to random() changes everything generated after it.
    std::uint32_t seed = 12345;
    const auto random = [&seed](std::uint32_t below) {
        seed = seed * 1103515245u + 12345u;
        // Uses the upper 16 bits, so results stay under 65536 whatever the bound. The bound must
        // not be zero.
        return (seed >> 16) % below;
    };
    for (int file = 0; file < 600; ++file) {
        std::string text;
        // Some files mostly of one common shape, for long runs of records in
        // bulk: plain lines, blanks after the commas, every item quoted.
        const int shape = file % 5 == 4 ? (file / 5) % 3 : -1;
        // Every fifth file has a shape: file 4 gets 0, file 9 gets 1, file 14 gets 2, and file 19
        // starts over with 0. These variants contain no quotes or blanks, so the shape alone
        // decides what surrounds them.
        const char* const plainVariants[] = {"1", "5512345.12", "", "0012.50", "W", "TV"};
        const int records = 1 + static_cast<int>(random(shape >= 0 ? 200 : 40));
        // Well-formed files, files with bad content only, and any.
        const std::uint32_t variants = file % 3 == 0 ? kClean
            : file % 3 == 1                          ? kGoodStructure
                                                     : std::size(itemVariants);
        for (int r = 0; r < records; ++r) {
            for (int i = 0; i < 5; ++i) {
                // About one item in twenty of a shaped file still comes from the general list,
                // which breaks the run and makes the reader leave the bulk path and find its way
                // back.
                if (shape >= 0 && random(20) != 0) {
                    const char* const item = plainVariants[random(std::size(plainVariants))];
                    if (shape == 2) {
                        text += '"';
                        text += item;
                        text += '"';
                    } else {
                        text += item;
                    }
                    // The last item of a record gets no separator here, as the line end is added
                    // after the inner loop. Now and then a line end replaces a comma, so records
                    // also cross lines.
                    text += i < 4 ? (random(100) == 0 ? "\r\n" : shape == 1 ? ", " : ",") : "";
                    continue;
                }
                text += itemVariants[random(variants)];
                text += i < 4 ? (random(30) == 0 ? "\r\n" : random(4) == 0 ? ", " : ",") : "";
            }
            // A record written here need not be read as five items. The line end ",\r\n" adds an
            // empty item, and an empty variant standing alone between two line ends is a blank
            // line and adds none. Later records then fall out of step, which is why the
            // expectation comes from reading the items and not from the loop counters.
            text += file % 3 != 2 ? (random(2) ? "\r\n" : "\n") : lineEnds[random(std::size(lineEnds))];
        }
        // One file in eight in each encoding with a mark, the rest in Windows-1250.
        constexpr test::Encoding kTried[] = {test::Encoding::Windows1250, test::Encoding::Utf8WithMark,
                                             test::Encoding::Utf16LeWithMark, test::Encoding::Utf16BeWithMark};
        const test::Encoding encoding = file % 8 < 4 ? kTried[file % 8] : test::Encoding::Windows1250;
        const std::string bytes = test::encoded(text, encoding);
        // The longest variant has 80 characters and so does not fit in the blocks of 16 and 61
        // bytes, while the larger ones hold one or more whole records of the usual length.
        for (std::size_t block : {std::size_t{16}, std::size_t{61}, std::size_t{150}, std::size_t{333},
                                  ListInputReader::kDefaultBlock}) {
            SCOPED_TRACE(testing::Message() << "file " << file << ", " << test::nameOf(encoding)
                                            << ", block " << block);
            const Outcome one = readAll(bytes, block, 1 << 20, false);
            const Outcome five = readAll(bytes, block, 1 << 20, true);
            const Outcome expected = asRecords(one, five);
            // Stops at the first difference, since the bulk expectations below are derived from
            // this value and would only repeat the failure. It also makes sure that selected()
            // gets whole records.
            ASSERT_EQ(five, expected);
            // In bulk, runs of records end at refills, at odd lines and when
            // the caller's room is full; the records of kinds not written are
            // passed over, their faults of content with them.
            // Every kernel of the scanner the processor runs.
            for (const scan::Kernel* kernel : scan::kernels()) {
                const reference::KernelInUse use(*kernel);
                // Selecting all kinds keeps most of the well-formed records, selecting W passes
                // over many of them, so both taking and skipping are tried within a run.
                for (const CodeIndex* select : {&allKinds(), &kindW()}) {
                    const Outcome written = selected(expected, *select);
                    // With room for one record a batch is either full or empty. With room for
                    // three, runs are often cut by the caller; with 64, more often by the reader.
                    for (std::size_t bulk : {std::size_t{1}, std::size_t{3}, std::size_t{64}}) {
                        ASSERT_EQ(readAll(bytes, block, 1 << 20, false, bulk, select), written)
                            << "bulk " << bulk << (select == &kindW() ? ", kind W" : ", all kinds")
                            << ", kernel " << kernel->name;
                    }
                }
            }
        }
    }
}

// What the reader notes besides the items, read record by record or, as
// the converter reads, in bulk where it can.
FileNotes notesOf(const std::string& bytes, std::size_t block, std::size_t chunk, bool inBulk)
{
    // The items are thrown away and the notes alone are returned, so the way of reading must not
    // show in them.
    reference::WholeFileReading reading(bytes, chunk, block);
    ListInputReader& reader = reading.reader();
    std::array<std::string_view, 5> items;
    std::array<ListInputReader::Taken, 4> bulk;
    for (;;) {
        // Records from a batch that is not full need no handling either; the loop goes on to
        // next() for whatever stopped the run.
        if (inBulk && reader.nextRecords(bulk, reference::kindW()) == bulk.size())
            continue;
        const ListInputReader::Result result = reader.next(items);
        // The end and a format error both finish the loop, and the notes are read in either case.
        // Several inputs below do end inside a record: the one with a comma too many holds 5 + 6 +
        // 5 = 16 items.
        if (result != ListInputReader::Result::Group)
            return reader.notes();
        // Only records given by next() are reported here. Those that nextRecords passes over never
        // reach the caller, so the caller cannot report them.
        if (reference::allKinds().find(items[4]) == CodeIndex::kNoKind)
            reader.skipNoKind();
    }
}

TEST(ListInput, NotesItemsPerLineAndLettersInUtf8WhereverRefillsCut)
{
    // Lines counts the lines that hold an item, fives those with exactly five. A line is odd when
    // its count is not a multiple of five, so ten items are in step although they are no five. In
    // these rows the numbers after the odd line's number and its item count equal the lines and
    // the fives that come before it.
    struct Case {
        const char* name;
        std::string input;
        std::uint64_t lines, fives;
        LinePattern::Odd odd;
        // Zero means that no Polish letter in UTF-8 was found; real lines count from 1.
        std::uint64_t utf8Line = 0;
    };
    // Two items in 302 characters: odd by its count, yet expected with an empty text, while the
    // short odd lines are kept whole, blanks and quotes included.
    const std::string longLine = std::string(300, 'x') + ",1";
    const Case cases[] = {
        {"tidy", "1,2,3,4,W\r\n5,6,7,8,W\r\n", 2, 2, {}},
        {"a comma too many", "1,2,3,4,W\r\n1,2,3,4,W,\r\n1,2,3,4,W", 3, 2, {2, 6, 1, 1, "1,2,3,4,W,"}},
        {"the last line, without its end", "1,2,3,4,W\r\n1,2,3,W", 2, 1, {2, 4, 1, 1, "1,2,3,W"}},
        {"ten items are in step", "1,2,3,4,W,1,2,3,4,W\r\n 1,\"2\" , 3\r\n", 2, 0, {2, 3, 1, 0, " 1,\"2\" , 3"}},
        {"blank lines hold none", "\r\n  \r\n1,2,3,4,W\r\n\r\n", 1, 1, {}},
        {"CR alone ends a line", "1,2,3\r4,5,6,7,W\r", 2, 1, {1, 3, 0, 0, "1,2,3"}},
        {"a long odd line keeps no text", "1,2,3,4,W\n" + longLine + "\n", 2, 1, {2, 2, 1, 1, ""}},
        {"a Ctrl-Z ends the last line", "1,2,3,4,W\r\n1,2\x1A,3", 2, 1, {2, 2, 1, 1, "1,2"}},
        {"a Polish letter in UTF-8 among Windows-1250", "\xB3,1,2,3,W\r\nA\xC5\x82,1,2,3,W\r\n", 2, 2, {}, 2},
        {"quoted", "\xB3,2,3,4,W\r\n\"\xC4\x85\",1,2,3,W\r\n", 2, 2, {}, 2},
        {"Ă and Ä alone are no letters", "\xC3\x41,\xC4,2,3,W\r\n", 1, 1, {}},
    };
    for (const Case& c : cases) {
        // The smallest blocks and chunks part the two bytes of a letter, and a line's text from
        // its end, so the notes have to be carried across refills.
        for (const std::size_t block : {1, 2, 3, 5, 64 * 1024}) {
            for (const std::size_t chunk : {1, 3, 1 << 20}) {
                for (const bool inBulk : {false, true}) {
                    SCOPED_TRACE(testing::Message() << c.name << ", block " << block << ", chunk " << chunk
                                                    << (inBulk ? ", in bulk" : ""));
                    const FileNotes notes = notesOf(c.input, block, chunk, inBulk);
                    EXPECT_EQ(notes.lines.lines, c.lines);
                    EXPECT_EQ(notes.lines.fives, c.fives);
                    // Compares the kept text along with the numbers, so a line put together
                    // wrongly from several refills fails here even when its count is right.
                    EXPECT_EQ(notes.lines.odd, c.odd);
                    EXPECT_EQ(notes.utf8.line, c.utf8Line);
                }
            }
        }
    }
}

}  // namespace
}  // namespace wsadnik

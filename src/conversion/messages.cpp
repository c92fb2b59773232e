/*
 * Turns a run's results into Polish sentences in UTF-8. The functions keep no state: each builds
 * its text from its arguments and returns it. Items and letters from the point file come as
 * Windows-1250 bytes, so they are decoded one by one and encoded again before they join the UTF-8
 * literals. causes() gathers the explanations, taking some wording from the shape notes and the
 * rest from the helpers here.
 */
#include "messages.h"

#include "byteclass.h"
#include "shape.h"
#include "windows1250.h"

#include <vector>

namespace wsadnik::messages {

namespace {

// Encodes one character in one to three bytes, which covers code points up to U+FFFF; a larger one
// would need a fourth byte. For U+0142 (ł) the middle branch gives 0xC5 (0xC0 | 5) and 0x82 (0x80
// | 2).
void appendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | c >> 6);
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | c >> 12);
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// An item as the user may see it in a message: a control character, which
// could move a terminal's cursor, and a byte that is no character show as
// U+FFFD, a tab as a blank; a long item is cut short.
std::string shownItem(std::string_view item)
{
    // Counted in Windows-1250 bytes, one to a character, so the cut cannot split a UTF-8 sequence.
    constexpr std::size_t kShown = 40;
    std::string out = "„";
    for (std::size_t i = 0; i < item.size() && i < kShown; ++i) {
        const auto byte = static_cast<unsigned char>(item[i]);
        // Line ends are replaced too: a quoted item may run over lines and would otherwise break
        // the message's line.
        switch (classOf(byte)) {
        case ByteClass::Tab: out += ' '; break;
        case ByteClass::Control:
        case ByteClass::NotWindows1250:
        case ByteClass::LineFeed:
        case ByteClass::CarriageReturn: appendUtf8(out, 0xFFFD); break;
        default: appendUtf8(out, windows1250Character(byte)); break;
        }
    }
    // An item of exactly 40 bytes is shown whole, without the ellipsis; one of 41 shows 40 and
    // gets it.
    if (item.size() > kShown)
        out += "…";
    return out + "”";
}

// "6 elementów", with the noun's Polish plural.
std::string itemCount(std::uint64_t n)
{
    // tens holds the last two digits, not the tens digit, to catch the teens: 22 gives "elementy",
    // but 12 and 112 give "elementów". 21 gives "elementów" as well, since only 1 itself takes the
    // singular.
    const std::uint64_t tens = n % 100, ones = n % 10;
    const char* noun = n == 1                                                 ? "element"
                       : (ones >= 2 && ones <= 4 && (tens < 12 || tens > 14)) ? "elementy"
                                                                              : "elementów";
    return std::to_string(n) + " " + noun;
}

// "Wiersz 4 ma 6 elementów, a wiersze przed nim po 5": the line that put
// the records after it out of step, and what it shows of why.
std::string oddLine(const LinePattern& lines)
{
    const LinePattern::Odd& odd = lines.odd;
    std::string note = "Wiersz " + std::to_string(odd.line) + " ma " + itemCount(odd.items);
    // The first wording needs at least one earlier line and five items in each of them. Otherwise,
    // as when the odd line is the file's first, the majority is named, which holds because
    // causes() calls this only after brokenByOne().
    note += odd.linesBefore != 0 && odd.fivesBefore == odd.linesBefore ? ", a wiersze przed nim po 5"
                                                                        : ", a większość wierszy po 5";
    // With a reason found, no full stop is added here: the text ends as the note does.
    const std::string why = lineShapeNote(odd.text);
    return note + (why.empty() ? "." : ": " + why);
}

}  // namespace

std::string saved(const std::string& path, const PointKind& kind, std::uint64_t points)
{
    std::string message = "Dane zapisano w pliku " + path + "\nZapisano punktów: " + std::to_string(points);
    // A wrong kind choice shows at once.
    if (points == 0)
        message += " (plik nie zawiera punktów rodzaju " + std::string(kind.caption) + ")";
    return message;
}

// The path goes in unchanged, so it must be UTF-8 already for the message to be so.
std::string cannotOpen(const std::string& path) { return "Nie można otworzyć pliku " + path; }
std::string cannotRead(const std::string& path) { return "Błąd odczytu pliku " + path; }
std::string cannotCreate(const std::string& path) { return "Nie można utworzyć pliku " + path; }
std::string cannotWrite(const std::string& path) { return "Błąd zapisu pliku " + path; }
std::string_view badCaseData() { return "Niepoprawne dane uzupełniające do konwersji"; }

std::string refused(std::string_view why) { return "Niepoprawny format pliku!\n" + std::string(why); }

// The item number is printed as given. The reader counts items from the file's start, not within
// the line, so it can be far above five: "Wiersz 3, element 12: element zawiera średnik".
std::string faultLine(FormatProblem problem, std::uint64_t line, std::uint64_t item)
{
    return "Wiersz " + std::to_string(line) + ", element " + std::to_string(item) + ": "
        + std::string(describe(problem));
}

std::string noTextLine(FormatProblem problem, std::uint64_t line)
{
    constexpr std::string_view kSaveAsCsv = "Arkusz proszę otworzyć i zapisać jako plik CSV z przecinkami między "
                                            "wartościami i kropką jako znakiem dziesiętnym.";
    // Only the default case names the line. It also takes every problem not listed above it, so a
    // fault of an ordinary text file passed here would be told as a NUL byte.
    switch (problem) {
    case FormatProblem::ZipArchive:
        return "To nie jest plik tekstowy, lecz archiwum ZIP: arkusz (.xlsx, .ods) lub dokument (.docx, .odt). "
            + std::string(kSaveAsCsv);
    case FormatProblem::OfficeFile:
        return "To nie jest plik tekstowy, lecz plik pakietu Office w starym formacie: arkusz (.xls) lub "
               "dokument (.doc). "
            + std::string(kSaveAsCsv);
    case FormatProblem::PdfDocument:
        return "To nie jest plik tekstowy, lecz dokument PDF. Proszę wybrać plik punktów zapisany jako tekst "
               "(.txt lub .csv).";
    case FormatProblem::Utf16WithoutMark:
        return "To nie jest tekst w znanym kodowaniu: co drugi bajt jest zerowy, jak w tekście UTF-16 bez "
               "znacznika kolejności bajtów (BOM). Proszę zapisać tekst w kodowaniu UTF-8 lub ANSI.";
    default:
        return "To nie jest plik tekstowy: wiersz " + std::to_string(line) + " zawiera bajt zerowy (NUL). "
               "Proszę wybrać plik punktów zapisany jako tekst (.txt lub .csv).";
    }
}

// "… 4; pierwszy w wierszu 1: „Nr”, „X”, „Y”, „H”, „Kod”": how many records
// went unwritten for having no kind, and where the first stands.
std::string skippedLine(const SkippedRecords& skipped, bool refusing)
{
    std::string note = refusing ? "Rekordy z nieznanym kodem rodzaju: " : "Pominięto rekordów z nieznanym kodem rodzaju: ";
    note += std::to_string(skipped.count);
    if (skipped.firstLine == skipped.lastLine)
        note += "; pierwszy w wierszu " + std::to_string(skipped.firstLine);
    else
        note += "; pierwszy w wierszach " + std::to_string(skipped.firstLine) + "–" + std::to_string(skipped.lastLine);
    note += ": ";
    for (std::size_t i = 0; i < skipped.items.size(); ++i) {
        if (i != 0)
            note += ", ";
        note += shownItem(skipped.items[i]);
    }
    return note;
}

Causes causes(std::string_view firstLines, bool whole, const LinePattern& pattern, bool shape,
              const TwoEncodings& two)
{
    Causes said;
    // Set only when the odd line's sentence already carries a reason. Without one, the shape notes
    // on that line are kept below, as they may be the only explanation.
    bool oddTold = false;
    if (shape && pattern.brokenByOne()) {
        said.lines += "\n" + oddLine(pattern);
        // Set whether or not a reason was found, so the caller knows which line was named.
        said.oddLine = pattern.odd.line;
        oddTold = !lineShapeNote(pattern.odd.text).empty();
    }
    if (shape) {
        for (const ShapeNote& note : shapeNotes(firstLines, whole)) {
            // Said of the line already, in words for one line.
            if (!(oddTold && note.line == pattern.odd.line))
                said.lines += "\n" + note.text;
        }
    }
    // Does not depend on shape: mixed encodings are told even when the shape notes are not wanted.
    if (two.utf8Line != 0)
        said.lines += "\n" + twoEncodingsLine(two);
    return said;
}

std::string twoEncodingsLine(const TwoEncodings& two)
{
    // The same two bytes are read both ways: pair as two Windows-1250 characters, letter as one
    // UTF-8 sequence. For 0xC5 0x82, pair is "Ĺ‚", and letter is 5 << 6 | 2 = 0x142, "ł". The
    // masks fit two-byte sequences only, so two.letter must hold a lead byte and its follower.
    std::string pair, letter;
    appendUtf8(pair, windows1250Character(two.letter.lead));
    appendUtf8(pair, windows1250Character(two.letter.next));
    appendUtf8(letter, char32_t(two.letter.lead & 0x1F) << 6 | (two.letter.next & 0x3F));
    return "Plik łączy dwa kodowania: wiersz " + std::to_string(two.utf8Line) + " jest zapisany w UTF-8, a wiersz "
        + std::to_string(two.notUtf8Line)
        + " nie, więc plik czytany jest jako ANSI (Windows-1250), a polskie litery z UTF-8 jako dwa znaki: „" + pair
        + "” zamiast „" + letter + "”. Proszę zapisać cały plik w jednym kodowaniu.";
}

std::string_view describe(FormatProblem problem)
{
    // The phrases start in lower case and have no full stop because faultLine() puts them after a
    // colon. With no default case, a compiler that warns of unhandled enumerators can point out a
    // problem without a phrase.
    switch (problem) {
    case FormatProblem::None: return "";
    case FormatProblem::EndInsideRecord: return "plik kończy się wewnątrz rekordu";
    case FormatProblem::Semicolon: return "element zawiera średnik";
    case FormatProblem::ControlCharacter: return "element zawiera znak sterujący";
    case FormatProblem::NotWindows1250: return "element zawiera znak spoza strony kodowej Windows-1250";
    case FormatProblem::UnclosedQuote: return "niezamknięty cudzysłów";
    case FormatProblem::TextAfterQuote: return "tekst po cudzysłowie zamykającym";
    case FormatProblem::ItemTooLong: return "element jest za długi";
    case FormatProblem::RecordOfNoKind: return "rekord z nieznanym kodem rodzaju";
    case FormatProblem::MixedEncodings: return "plik łączy dwa kodowania";
    case FormatProblem::ZipArchive: return "archiwum ZIP, nie plik tekstowy";
    case FormatProblem::OfficeFile: return "plik pakietu Office w starym formacie, nie plik tekstowy";
    case FormatProblem::PdfDocument: return "dokument PDF, nie plik tekstowy";
    case FormatProblem::Utf16WithoutMark: return "tekst UTF-16 bez znacznika kolejności bajtów";
    case FormatProblem::NulByte: return "bajt zerowy (NUL), którego tekst nie zawiera";
    }
    return "";
}

}  // namespace wsadnik::messages

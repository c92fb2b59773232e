/*
 * Recognizes common ways a line of values strays from five comma-separated items with the kind
 * code last, and words a note in Polish for the user. Three splitters cut a line at commas with
 * quotes, at one separator, or at blanks; the shape tests then judge the number of pieces and
 * where the kind code stands. shapeNotes looks at the start of a text, lineShapeNote at one line,
 * and in both the first test that matches settles the note. The pieces are views into the caller's
 * text, which must outlive the call; the notes hold strings of their own.
 */
#include "shape.h"

#include "byteclass.h"
#include "kinds.h"

#include <algorithm>
#include <cstdint>
#include <optional>

namespace wsadnik {

namespace {

// The number is 1-based and counts blank lines too, so it matches what an editor shows; text
// leaves out the line end.
struct Line {
    std::uint64_t number = 0;
    std::string_view text;
};

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && isBlankByte(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlankByte(text.back()))
        text.remove_suffix(1);
    return text;
}

bool isKindCode(std::string_view item)
{
    return std::ranges::any_of(pointKinds(), [item](const PointKind& kind) { return kind.accepts(item); });
}

// An integer, or either half of a number a decimal comma split.
bool isDigits(std::string_view item)
{
    // One sign may lead, but a sign alone is no number: "-" is empty after this and fails below.
    // "5.2" fails as well, at its point.
    if (!item.empty() && (item.front() == '-' || item.front() == '+'))
        item.remove_prefix(1);
    return !item.empty() && std::ranges::all_of(item, [](char c) { return c >= '0' && c <= '9'; });
}

// The first two lines that hold anything, each ended within the text (or
// ending a whole text).
std::vector<Line> firstLines(std::string_view text, bool whole)
{
    // Ctrl-Z ends the text here, so what stands before it is complete, even when the caller passed
    // just a part.
    if (const std::size_t ctrlZ = text.find('\x1A'); ctrlZ != std::string_view::npos) {
        text = text.substr(0, ctrlZ);
        whole = true;
    }
    std::vector<Line> lines;
    std::uint64_t number = 0;
    while (lines.size() < 2 && !text.empty()) {
        const std::size_t end = text.find_first_of("\r\n");
        // The last line of a partial text may go on beyond it, so it is not judged.
        if (end == std::string_view::npos && !whole)
            break;
        const std::string_view line = text.substr(0, end);
        ++number;
        if (!trimmed(line).empty())
            lines.push_back({number, line});
        if (end == std::string_view::npos)
            break;
        // CR, LF and CR LF each end one line. Taken as two, CR LF would add an empty line and put
        // the numbers off.
        text.remove_prefix(end + (text.substr(end, 2) == "\r\n" ? 2 : 1));
    }
    return lines;
}

// A line's items by the reading rules; nothing when a quote breaks them.
std::optional<std::vector<std::string_view>> itemsOf(std::string_view line)
{
    std::vector<std::string_view> items;
    std::size_t p = 0;
    for (;;) {
        while (p < line.size() && isBlankByte(line[p]))
            ++p;
        if (p < line.size() && line[p] == '"') {
            const std::size_t close = line.find('"', p + 1);
            if (close == std::string_view::npos)
                return std::nullopt;
            // A quoted item keeps its commas and blanks, unlike an unquoted one, which is trimmed.
            items.push_back(line.substr(p + 1, close - p - 1));
            p = close + 1;
            while (p < line.size() && isBlankByte(line[p]))
                ++p;
            // After the closing quote just blanks may stand before the comma, so a doubled quote,
            // as in "a""b", breaks the line.
            if (p < line.size() && line[p] != ',')
                return std::nullopt;
        } else {
            // Without a further comma find gives npos, and the minimum makes that the line's end.
            // A quote inside an unquoted item is plain text.
            const std::size_t comma = std::min(line.find(',', p), line.size());
            items.push_back(trimmed(line.substr(p, comma - p)));
            p = comma;
        }
        // Tested before the comma is stepped over: "a," goes round once more and gives a second,
        // empty item, which hasTrailingComma relies on. An empty line gives one empty item.
        if (p == line.size())
            return items;
        ++p;
    }
}

// The line cut at every separator, each field without the blanks around it.
std::vector<std::string_view> fieldsOf(std::string_view line, char separator)
{
    std::vector<std::string_view> fields;
    for (;;) {
        const std::size_t at = line.find(separator);
        fields.push_back(trimmed(line.substr(0, at)));
        if (at == std::string_view::npos)
            return fields;
        line.remove_prefix(at + 1);
    }
}

// The line cut at every run of blanks.
std::vector<std::string_view> wordsOf(std::string_view line)
{
    std::vector<std::string_view> words;
    line = trimmed(line);
    while (!line.empty()) {
        const auto end = static_cast<std::size_t>(std::ranges::find_if(line, isBlankByte) - line.begin());
        words.push_back(line.substr(0, end));
        // Trimming the rest leaves a non-blank in front, so the next word has at least one
        // character and the loop ends.
        line = trimmed(line.substr(end));
    }
    return words;
}

bool isRecord(std::string_view line)
{
    const auto items = itemsOf(line);
    return items && items->size() == 5 && isKindCode((*items)[4]);
}

// 15;512,5;634,2;10;W, as a spreadsheet saves CSV with Polish settings.
bool hasSemicolons(std::string_view line)
{
    std::vector<std::string_view> fields = fieldsOf(line, ';');
    // A separator after the last value leaves a sixth, empty field: 15;512,5;634,2;10;W; is taken
    // as five.
    if (fields.size() == 6 && fields.back().empty())
        fields.pop_back();
    return fields.size() == 5 && isKindCode(fields[4]);
}

// 15,512,634,10,W, with a comma after the last value.
bool hasTrailingComma(std::string_view line)
{
    const auto items = itemsOf(line);
    // The last test tells a bare comma from a quoted empty item: 15,512,634,10,W,"" also has six
    // items with the last one empty.
    return items && items->size() == 6 && items->back().empty() && isKindCode((*items)[4])
        && trimmed(line).ends_with(',');
}

// 11,5512631,12,7634121,45,110,5,W: numbers whose decimal commas split them.
bool hasDecimalCommas(std::string_view line)
{
    const auto items = itemsOf(line);
    // Five items with one to three numbers split make six to eight. The example above has eight:
    // 11, then 5512631,12 and 7634121,45 and 110,5, then W. The count also keeps the range below
    // valid.
    if (!items || items->size() < 6 || items->size() > 8 || !isKindCode(items->back()))
        return false;
    // The first item may be any name and the last is the kind code, so just those between must be
    // digits. A decimal point in one of them fails the line.
    return std::all_of(items->begin() + 1, items->end() - 1, isDigits);
}

// 15 512 634 10 W, or the same with tabs.
bool hasBlankSeparators(std::string_view line)
{
    // Blanks may also pad items set apart in another way, as in "15, 512", so a line with other
    // marks is left to the other tests.
    if (line.find_first_of(",;\"") != std::string_view::npos)
        return false;
    const std::vector<std::string_view> words = wordsOf(line);
    return words.size() == 5 && isKindCode(words[4]);
}

// Nr,X,Y,H,Kod above a line of values: names, not a point.
bool isColumnNames(std::string_view line, std::string_view next)
{
    // One digit is enough to take the line for values, so headings such as X1,Y1 are not
    // recognized.
    if (std::ranges::any_of(line, [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    const auto items = itemsOf(line);
    const bool several = (items && items->size() > 1) || fieldsOf(line, ';').size() > 1 || wordsOf(line).size() > 1;
    // The line below must have one of the known shapes of values; without that, several words
    // could be any text.
    return several
        && (isRecord(next) || hasSemicolons(next) || hasTrailingComma(next) || hasDecimalCommas(next)
            || hasBlankSeparators(next));
}

std::string lineName(const Line& line) { return "Wiersz " + std::to_string(line.number); }

}  // namespace

std::vector<ShapeNote> shapeNotes(std::string_view text, bool whole)
{
    const std::vector<Line> lines = firstLines(text, whole);
    std::vector<ShapeNote> notes;
    if (lines.empty())
        return notes;
    // Points into lines, which stays unchanged until the return.
    const Line* values = &lines[0];
    if (lines.size() == 2 && isColumnNames(lines[0].text, lines[1].text)) {
        notes.push_back({lines[0].number,
                         lineName(lines[0]) + " zawiera nazwy kolumn, a nie punkt. Proszę usunąć ten wiersz."});
        // The headings get their own note, and the shape is then judged on the line below, so a
        // text gives two notes at most.
        values = &lines[1];
    }
    const auto note = [&notes, values](std::string text) { notes.push_back({values->number, std::move(text)}); };
    if (hasSemicolons(values->text)) {
        note(lineName(*values)
             + " ma wartości rozdzielone średnikami (plik CSV z arkusza zapisany z polskimi "
               "ustawieniami). Proszę zapisać plik z przecinkami między wartościami i kropką "
               "jako znakiem dziesiętnym.");
    } else if (hasTrailingComma(values->text)) {
        note(lineName(*values)
             + " kończy się przecinkiem po ostatniej wartości, co dodaje pusty element. Proszę "
               "usunąć przecinek z końca wierszy.");
    } else if (hasDecimalCommas(values->text)) {
        note(lineName(*values)
             + " ma liczby z przecinkiem dziesiętnym, więc więcej niż pięć elementów. Proszę "
               "zapisać liczby z kropką jako znakiem dziesiętnym.");
    } else if (hasBlankSeparators(values->text)) {
        note(lineName(*values)
             + " ma wartości rozdzielone spacjami lub tabulatorami. Proszę rozdzielić wartości "
               "przecinkami.");
    }
    return notes;
}

// Runs the same tests in the same order as shapeNotes, so both name the same shape for a line. The
// text has no subject, for the caller to put the line's name in front, and is empty when no shape
// fits. Column names are not looked for, as that takes a second line.
std::string lineShapeNote(std::string_view line)
{
    if (hasSemicolons(line))
        return "ma wartości rozdzielone średnikami. Proszę rozdzielić je przecinkami.";
    if (hasTrailingComma(line))
        return "kończy się przecinkiem po ostatniej wartości, co dodaje pusty element. Proszę usunąć ten "
               "przecinek.";
    if (hasDecimalCommas(line))
        return "ma liczby z przecinkiem dziesiętnym. Proszę zapisać je z kropką jako znakiem dziesiętnym.";
    if (hasBlankSeparators(line))
        return "ma wartości rozdzielone spacjami lub tabulatorami. Proszę rozdzielić je przecinkami.";
    return {};
}

}  // namespace wsadnik

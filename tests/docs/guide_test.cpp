// The Polish guide and the messages page against the program: every text the
// guide puts in „…” is one the program shows (or one of Windows' own), every
// message is in both documents, and each text below is still in the source
// file named beside it, so a message changed in the program and not in the
// documents fails here. "…" stands for the part that varies (a path, a count).
#include "testfiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

namespace {

using wsadnik::test::readFile;

// Every path below is joined to this one with a slash. The documents and the sources are read when
// the test runs, so the source tree has to be there.
const std::string kSource = WSADNIK_SOURCE_DIR;

// One bit for each document, so that a row can ask for either or both: kBoth is 3, and the tests
// pick their rows with &.
enum Quoted : unsigned {
    // Neither document has to quote the text. The guide still may, and the text must still stand
    // in its source file.
    kNowhere = 0,
    kGuide = 1,      // the guide must quote it
    kFormats = 2,    // docs/formats.md must quote it
    kBoth = kGuide | kFormats,
};

// One text a user can meet. The tests use a row in three ways: as a quote the guide may hold, as
// one a document must hold, and as words the source file must still contain.
struct ProgramText {
    std::string_view text;
    // Relative to kSource, with forward slashes.
    std::string_view source;
    unsigned quoted;
};

// A new message is one row.
constexpr ProgramText kProgramTexts[] = {
    // A conversion, in the window and from the converter.
    {"Dane zapisano w pliku …", "src/conversion/messages.cpp", kBoth},
    {"Zapisano punktów: …", "src/conversion/messages.cpp", kBoth},
    {"Zapisano punktów: … (plik nie zawiera punktów rodzaju …)", "src/conversion/messages.cpp", kBoth},
    {"Niepoprawny format pliku!", "src/conversion/messages.cpp", kBoth},
    {"Wiersz …, element …: …", "src/conversion/messages.cpp", kBoth},
    {"plik kończy się wewnątrz rekordu", "src/conversion/messages.cpp", kBoth},
    {"element zawiera średnik", "src/conversion/messages.cpp", kBoth},
    {"element zawiera znak sterujący", "src/conversion/messages.cpp", kBoth},
    {"element zawiera znak spoza strony kodowej Windows-1250", "src/conversion/messages.cpp", kBoth},
    {"niezamknięty cudzysłów", "src/conversion/messages.cpp", kBoth},
    {"tekst po cudzysłowie zamykającym", "src/conversion/messages.cpp", kBoth},
    {"element jest za długi", "src/conversion/messages.cpp", kBoth},
    {"Niepoprawne dane uzupełniające do konwersji", "src/conversion/messages.cpp", kBoth},
    {"Nie można otworzyć pliku …", "src/conversion/messages.cpp", kBoth},
    {"Błąd odczytu pliku …", "src/conversion/messages.cpp", kBoth},
    {"Nie można utworzyć pliku …", "src/conversion/messages.cpp", kBoth},
    {"Błąd zapisu pliku …", "src/conversion/messages.cpp", kBoth},
    // Records of no kind, and what a file's first lines show of its shape.
    {"Pominięto rekordów z nieznanym kodem rodzaju: …; pierwszy w wierszu …: …", "src/conversion/messages.cpp", kBoth},
    {"Rekordy z nieznanym kodem rodzaju: …; pierwszy w wierszu …: …", "src/conversion/messages.cpp", kBoth},
    {"Wiersz … ma wartości rozdzielone średnikami (plik CSV z arkusza zapisany z polskimi ustawieniami). "
     "Proszę zapisać plik z przecinkami między wartościami i kropką jako znakiem dziesiętnym.",
     "src/conversion/shape.cpp", kBoth},
    {"Wiersz … ma liczby z przecinkiem dziesiętnym, więc więcej niż pięć elementów. Proszę zapisać liczby "
     "z kropką jako znakiem dziesiętnym.",
     "src/conversion/shape.cpp", kBoth},
    {"Wiersz … kończy się przecinkiem po ostatniej wartości, co dodaje pusty element. Proszę usunąć "
     "przecinek z końca wierszy.",
     "src/conversion/shape.cpp", kBoth},
    {"Wiersz … ma wartości rozdzielone spacjami lub tabulatorami. Proszę rozdzielić wartości przecinkami.",
     "src/conversion/shape.cpp", kBoth},
    {"Wiersz … zawiera nazwy kolumn, a nie punkt. Proszę usunąć ten wiersz.", "src/conversion/shape.cpp", kBoth},
    // Files that are no text, a line out of step, two encodings in one file.
    {"To nie jest plik tekstowy, lecz archiwum ZIP: arkusz (.xlsx, .ods) lub dokument (.docx, .odt). …",
     "src/conversion/messages.cpp", kBoth},
    {"To nie jest plik tekstowy, lecz plik pakietu Office w starym formacie: arkusz (.xls) lub dokument (.doc). …",
     "src/conversion/messages.cpp", kBoth},
    {"…Arkusz proszę otworzyć i zapisać jako plik CSV z przecinkami między wartościami i kropką jako znakiem "
     "dziesiętnym.",
     "src/conversion/messages.cpp", kBoth},
    {"To nie jest plik tekstowy, lecz dokument PDF. Proszę wybrać plik punktów zapisany jako tekst (.txt lub .csv).",
     "src/conversion/messages.cpp", kBoth},
    {"To nie jest tekst w znanym kodowaniu: co drugi bajt jest zerowy, jak w tekście UTF-16 bez znacznika "
     "kolejności bajtów (BOM). Proszę zapisać tekst w kodowaniu UTF-8 lub ANSI.",
     "src/conversion/messages.cpp", kBoth},
    {"To nie jest plik tekstowy: wiersz … zawiera bajt zerowy (NUL). Proszę wybrać plik punktów zapisany jako "
     "tekst (.txt lub .csv).",
     "src/conversion/messages.cpp", kBoth},
    {"Wiersz … ma …, a wiersze przed nim po 5…", "src/conversion/messages.cpp", kBoth},
    {"Wiersz … ma …, a większość wierszy po 5…", "src/conversion/messages.cpp", kBoth},
    {"…kończy się przecinkiem po ostatniej wartości, co dodaje pusty element. Proszę usunąć ten przecinek.",
     "src/conversion/shape.cpp", kBoth},
    {"…ma liczby z przecinkiem dziesiętnym. Proszę zapisać je z kropką jako znakiem dziesiętnym.",
     "src/conversion/shape.cpp", kBoth},
    {"…ma wartości rozdzielone średnikami. Proszę rozdzielić je przecinkami.", "src/conversion/shape.cpp", kBoth},
    {"…ma wartości rozdzielone spacjami lub tabulatorami. Proszę rozdzielić je przecinkami.",
     "src/conversion/shape.cpp", kBoth},
    {"Plik łączy dwa kodowania: wiersz … jest zapisany w UTF-8, a wiersz … nie, więc plik czytany jest jako ANSI "
     "(Windows-1250), a polskie litery z UTF-8 jako dwa znaki: „…” zamiast „…”. Proszę zapisać cały plik w "
     "jednym kodowaniu.",
     "src/conversion/messages.cpp", kBoth},
    // The windows' own.
    {"Proszę wypełnić pola obowiązkowe", "src/casedata/ladowacz.cpp", kBoth},
    {"Proszę wypełnić pole KERG", "src/casedata/ladowacz.cpp", kBoth},
    {"Proszę wypełnić pole -obręb-", "src/casedata/ladowacz.cpp", kBoth},
    {"Numer sprawy zawiera niedozwolony znak", "src/casedata/ladowacz.cpp", kBoth},
    {"Uwaga pusty napęd!", "src/windows/picker.cpp", kBoth},
    {"Czy chcesz zakończyć pracę programu?", "src/windows/mdiform1.cpp", kBoth},
    // The converter's own.
    {"Plik punktów jest folderem: …", "tools/main.cpp", kBoth},
    {"wsadnik-convert: nie można wypisać wyniku na standardowe wyjście", "tools/main.cpp", kBoth},
    {"Użycie: …", "tools/main.cpp", kFormats},
    {"Brak argumentów.", "tools/commandline.cpp", kFormats},
    {"Brak opcji ….", "tools/commandline.cpp", kFormats},
    {"Brak pliku punktów.", "tools/commandline.cpp", kFormats},
    {"Podano więcej niż jeden plik punktów: ….", "tools/commandline.cpp", kFormats},
    {"Nieznany rodzaj punktów „…”; dozwolone: ….", "tools/commandline.cpp", kFormats},
    {"Numer sprawy (--kerg) nie może być pusty.", "tools/commandline.cpp", kFormats},
    {"Numer sprawy (--kerg) zawiera średnik, znak sterujący lub znak spoza strony kodowej Windows-1250.",
     "tools/commandline.cpp", kFormats},
    {"Obręb „…” nie występuje w rejestrze obrębów (wypisuje go wsadnik-convert --list-precincts).",
     "tools/commandline.cpp", kFormats},
    {"Nieznana opcja ….", "tools/commandline.cpp", kFormats},
    {"Opcja … podana więcej niż raz.", "tools/commandline.cpp", kFormats},
    {"Brak wartości opcji ….", "tools/commandline.cpp", kFormats},
    {"Opcja --list-precincts nie łączy się z innymi argumentami.", "tools/commandline.cpp", kFormats},
    {"Folder aplikacji (--app-folder) nie może być pusty.", "tools/commandline.cpp", kFormats},
    // Captions, which the guide names the windows and commands by.
    {"Wsadnik", "src/windows/mdiform1.cpp", kNowhere},
    {"Punkty", "src/windows/mdiform1.cpp", kNowhere},
    {"Koniec", "src/windows/mdiform1.cpp", kNowhere},
    {"Koniec pracy", "src/windows/mdiform1.cpp", kNowhere},
    {"Dane uzupełniające do konwersji", "src/casedata/ladowacz.cpp", kNowhere},
    {"Obręb", "src/casedata/ladowacz.cpp", kNowhere},
    {"Numer sprawy", "src/casedata/ladowacz.cpp", kNowhere},
    {"Dalej", "src/casedata/ladowacz.cpp", kNowhere},
    {"Anuluj", "src/casedata/ladowacz.cpp", kNowhere},
    {"Wybór rodzaju punktu", "src/windows/ewmapa.cpp", kNowhere},
    {"Punkty ZUDP", "src/windows/ewmapa.cpp", kNowhere},
    {"Commander", "src/windows/picker.cpp", kNowhere},
    {"Zamknij", "src/windows/picker.cpp", kNowhere},
    {"Tak", "src/platform/qt/messagebox.cpp", kNowhere},
    {"Nie", "src/platform/qt/messagebox.cpp", kNowhere},
};

// Windows' own words, which the guide may quote: they are no program's.
constexpr std::string_view kWindowsTexts[] = {
    "Wyodrębnij wszystkie…", "System Windows ochronił ten komputer", "Więcej informacji", "Uruchom mimo to", "Odblokuj",
    "Tylko do odczytu", "Zapisz jako", "Kodowanie", "ANSI", "UTF-8", "UTF-8 z BOM",
};

// The guide speaks as the program does ("Proszę…", or impersonal), and never
// of recalculating: the program converts, it transforms no coordinates.
constexpr std::string_view kForbiddenWords[] = {
    "możesz", "musisz", "zobacz", "wybierz", "kliknij", "naciśnij", "wpisz", "zaznacz",
    "otwórz", "sprawdź", "zamknij", "rozpakuj", "uruchom", "przenieś", "skopiuj", "popraw",
    "utwórz", "zdejmij", "włóż", "zwolnij", "przejdź", "usuń", "zapisz", "pobierz",
    "przelicza", "przeliczyć", "przeliczy", "przeliczenie", "przeliczone",
};

// The texts of the string and character literals of a C++ file, adjacent
// string literals joined, one after another with a separator no message holds.
std::string literals(const std::string& code)
{
    // A small scanner that goes through the code once, either outside a literal or inside one. It
    // starts each text with the byte 01, so that a search cannot match across two literals that
    // have nothing to do with each other.
    std::string all;
    bool inLiteral = false;
    // True from a closing quote until something other than a blank or a comment follows. "ab" "cd"
    // thus gives one text, abcd, while the comma in "ab", "cd" keeps them apart.
    bool joined = false;
    for (std::size_t i = 0; i < code.size(); ++i) {
        const char c = code[i];
        if (!inLiteral) {
            if (c == '/' && i + 1 < code.size() && code[i + 1] == '/') {
                // Skips the comment, whose quotes and apostrophes would otherwise open literals
                // that are not there. Leaving joined as it is lets a message go on after a comment
                // between its parts.
                i = code.find('\n', i);
                if (i == std::string::npos)
                    break;
            } else if (c == '\'') {
                // A character appended to a message is a piece of it too.
                const bool escaped = code[i + 1] == '\\';
                all += '\x01';
                all += escaped ? code[i + 2] : code[i + 1];
                // Moves to the closing apostrophe, and the loop steps past it: two places for 'x',
                // three when a backslash comes first.
                i += escaped ? 3 : 2;
                joined = false;
            } else if (c == '"') {
                inLiteral = true;
                // A literal that continues the one before gets no separator, so a message broken
                // over several source lines can be found whole.
                if (!joined)
                    all += '\x01';
            } else if (c != ' ' && c != '\n' && c != '\r' && c != '\t') {
                // Any other code, such as a comma or a plus sign, ends the run of adjacent
                // literals.
                joined = false;
            }
            continue;
        }
        if (c == '\\' && i + 1 < code.size()) {
            // Taking the next character here keeps an escaped quote from closing the literal.
            // Apart from n and t, the character after the backslash is added as it stands, which
            // is right for \" and \\.
            const char escaped = code[++i];
            all += escaped == 'n' ? '\n' : escaped == 't' ? '\t' : escaped;
        } else if (c == '"') {
            inLiteral = false;
            joined = true;
        } else {
            all += c;
        }
    }
    return all;
}

// The fixed parts of a text, in order: "Wiersz …, element …: …" gives "Wiersz ", ", element " and
// ": ".
std::vector<std::string> pieces(std::string_view text)
{
    std::vector<std::string> parts;
    const std::string_view ellipsis = "…";
    std::size_t start = 0;
    for (std::size_t at; (at = text.find(ellipsis, start)) != std::string_view::npos;) {
        parts.emplace_back(text.substr(start, at - start));
        // The ellipsis is three bytes in UTF-8, so its size is added and not 1.
        start = at + ellipsis.size();
    }
    parts.emplace_back(text.substr(start));
    // A text that starts or ends with "…" leaves an empty part there. It would be found in any
    // source and would add a needless gap to a pattern.
    std::erase(parts, std::string());
    return parts;
}

// A quote stands for a text when it is the text, or the text with its "…"
// filled in.
bool standsFor(const std::string& quote, std::string_view text)
{
    // Settles texts without a gap, and also quotes that show the "…" itself in place of a value.
    if (quote == text)
        return true;
    std::string pattern;
    for (const std::string& piece : pieces(text)) {
        for (char c : piece) {
            // Marks that a regular expression would read as its own, such as the full stop or a
            // bracket in a message, are escaped to stand for themselves.
            if (std::string_view("\\^$.|?*+()[]{}").find(c) != std::string_view::npos)
                pattern += '\\';
            pattern += c;
        }
        // A gap takes one character or more, line breaks included, so a quote that leaves the
        // value out does not match.
        pattern += "[\\s\\S]+";
    }
    // Each part was given a gap after it, and a text that does not end in "…" has one too many; 7
    // is the length of that gap's pattern. "Brak opcji …." thus ends in an escaped full stop. The
    // text must not be empty, or there would be no gap to cut.
    if (!text.ends_with("…"))
        pattern.resize(pattern.size() - 7);
    // No part stands before a leading "…", so its gap has to be put in front.
    if (text.starts_with("…"))
        pattern = "[\\s\\S]+" + pattern;
    // The whole quote has to match, so words before or after a message are not let through.
    return std::regex_match(quote, std::regex(pattern));
}

std::string replaceAll(std::string text, std::string_view from, std::string_view to)
{
    // Goes on after the text put in, so a replacement that itself contains from is not replaced
    // again.
    for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
        text.replace(at, from.size(), to);
    return text;
}

// The guide as its reader sees it: tags dropped, entities and blanks as
// shown, so that a quote over a line break reads as one line.
std::string guideText()
{
    // The order matters. Tags go while "<" can only be markup, and entities are turned into
    // characters after that, so a "<" shown to the reader is not taken for a tag.
    const std::string html = readFile(kSource + "/docs/instrukcja/instrukcja.html");
    // Nothing takes the place of a tag, so a word or quote with markup inside it stays in one
    // piece.
    std::string text = std::regex_replace(html, std::regex("<[^>]*>"), "");
    text = std::regex_replace(text, std::regex("\\s+"), " ");
    // The ampersand comes last: "&amp;lt;" has to end as the "&lt;" the reader sees, and an
    // earlier turn would make it "<".
    for (auto [entity, character] : {std::pair{"&nbsp;", " "}, {"&lt;", "<"}, {"&gt;", ">"},
                                     {"&quot;", "\""}, {"&amp;", "&"}})
        text = replaceAll(text, entity, character);
    return text;
}

// The texts between an opening and a closing mark, without nesting. The two marks may be the same,
// as they are for docs/formats.md: a "b" c "d" gives b and d.
std::vector<std::string> quotes(const std::string& text, std::string_view open, std::string_view close)
{
    std::vector<std::string> found;
    for (std::size_t at = 0; (at = text.find(open, at)) != std::string::npos;) {
        const std::size_t end = text.find(close, at + open.size());
        // An opening mark with no partner ends the search; what was found before it is kept.
        if (end == std::string::npos)
            break;
        found.push_back(text.substr(at + open.size(), end - at - open.size()));
        // Steps past the closing mark, which would otherwise open the next quote when both marks
        // are alike.
        at = end + close.size();
    }
    return found;
}

// Quotes of the guide hold „…” of their own only in the converter's messages,
// which name the value given; a quote is read up to its own closing mark.
std::vector<std::string> guideQuotes(const std::string& text)
{
    std::vector<std::string> found;
    const std::string_view open = "„", close = "”";
    for (std::size_t at = 0; (at = text.find(open, at)) != std::string::npos;) {
        // How many quotes are open. In „Nieznany rodzaj punktów „Q”; dozwolone: W” it goes 1, 2,
        // 1, 0, and only the 0 ends the quote, so the value's own marks stay inside it.
        int depth = 0;
        // Starts on the opening mark itself, which makes the depth 1 before any closing mark is
        // met.
        std::size_t i = at;
        std::size_t end = std::string::npos;
        while (i < text.size()) {
            if (text.compare(i, open.size(), open) == 0) {
                ++depth;
                i += open.size();
            } else if (text.compare(i, close.size(), close) == 0) {
                if (--depth == 0) {
                    end = i;
                    break;
                }
                i += close.size();
            } else {
                // Moves by a byte, not by a letter. That is harmless in UTF-8, where the bytes of
                // one character cannot start inside another.
                ++i;
            }
        }
        // The quote was never closed, so the rest of the guide cannot be divided into quotes with
        // any certainty.
        if (end == std::string::npos)
            break;
        found.push_back(text.substr(at + open.size(), end - at - open.size()));
        at = end + close.size();
    }
    return found;
}

// A program text may have its gaps filled in, but the words of Windows must match exactly: the "…"
// in „Wyodrębnij wszystkie…” belongs to the caption.
bool inProgramTexts(const std::string& quote)
{
    return std::ranges::any_of(kProgramTexts, [&](const ProgramText& row) { return standsFor(quote, row.text); })
        || std::ranges::find(kWindowsTexts, quote) != std::end(kWindowsTexts);
}

// The question the other way round: one text looked for among all the quotes of a document.
bool anyStandsFor(const std::vector<std::string>& found, std::string_view text)
{
    return std::ranges::any_of(found, [&](const std::string& quote) { return standsFor(quote, text); });
}

TEST(Guide, QuotesOnlyWhatTheProgramOrWindowsShows)
{
    const std::vector<std::string> found = guideQuotes(guideText());
    // A guide that cannot be read comes back from readFile as an empty string, and the loop below
    // would then pass without checking a single quote.
    ASSERT_FALSE(found.empty());
    for (const std::string& quote : found)
        EXPECT_TRUE(inProgramTexts(quote)) << "the guide quotes „" << quote << "”, which the program never shows";
}

TEST(Guide, AndTheMessagesPageQuoteEveryMessage)
{
    const std::vector<std::string> inGuide = guideQuotes(guideText());
    // Code is no quote: `"W "` holds quotes of its own.
    std::string formats = readFile(kSource + "/docs/formats.md");
    // The fenced form has to come first in the pattern. Otherwise the first two of three backticks
    // would pass for empty inline code and the block would be left in.
    formats = std::regex_replace(formats, std::regex("```[^`]*```|`[^`]*`"), " ");
    // A quote wrapped over two lines, with or without indentation, becomes one line, as the
    // messages in the table are.
    formats = std::regex_replace(formats, std::regex("\\s*\n\\s*"), " ");
    const std::vector<std::string> inFormats = quotes(formats, "\"", "\"");
    for (const ProgramText& row : kProgramTexts) {
        // The two checks are independent, so a row marked kBoth is looked for in each document and
        // can fail in either.
        if (row.quoted & kGuide) {
            EXPECT_TRUE(anyStandsFor(inGuide, row.text)) << "the guide does not quote „" << row.text << "”";
        }
        if (row.quoted & kFormats) {
            EXPECT_TRUE(anyStandsFor(inFormats, row.text)) << "docs/formats.md does not quote \"" << row.text << "\"";
        }
    }
}

TEST(Guide, TextsAreStillThoseOfTheProgram)
{
    for (const ProgramText& row : kProgramTexts) {
        const std::string code = readFile(kSource + "/" + std::string(row.source));
        // Stops the test with the file's name when a source was moved or is empty, in place of a
        // failure for every piece of its texts.
        ASSERT_FALSE(code.empty()) << row.source;
        const std::string said = literals(code);
        // Each fixed part is looked for by itself, since the code puts values between them. Their
        // order is not checked, nor whether they belong to one statement.
        for (const std::string& piece : pieces(row.text))
            EXPECT_NE(said.find(piece), std::string::npos)
                << row.source << " no longer says \"" << piece << "\" (of \"" << row.text << "\")";
    }
}

TEST(Guide, SpeaksAsTheProgramDoes)
{
    // The program's and Windows' words (quoted) and the captions (bold) may
    // say anything; the guide's own sentences are read in lower case.
    std::string html = readFile(kSource + "/docs/instrukcja/instrukcja.html");
    html = std::regex_replace(html, std::regex("<strong>[^<]*</strong>|„[^”]*”"), " ");
    // Here a tag becomes a blank, unlike in guideText: the text is cut into words, and those on
    // either side of a tag must not run together.
    std::string text = std::regex_replace(html, std::regex("<[^>]*>"), " ");
    // Changes the letters A to Z only. That is enough to find a forbidden word at the start of a
    // sentence, as every word on the list begins with one of them.
    std::ranges::transform(text, text.begin(), [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
    // Words: runs of letters, a byte of a Polish letter counted as one.
    std::vector<std::string> words(1);
    for (char c : text) {
        // Bytes from 80 up belong to Polish letters and so to the word. The cast is needed because
        // char may be signed, and such a byte would then be negative.
        if ((c >= 'a' && c <= 'z') || static_cast<unsigned char>(c) >= 0x80)
            words.back() += c;
        else if (!words.back().empty())
            words.emplace_back();
    }
    // Whole words are compared, so "zapisz" does not object to "zapisze". That is why the list
    // names each form it forbids.
    for (std::string_view word : kForbiddenWords)
        EXPECT_EQ(std::ranges::count(words, word), 0) << "the guide says \"" << word << "\"";
}

TEST(Guide, IsOfThisVersionWithPicturesOfTheWindowsBuild)
{
    const std::string html = readFile(kSource + "/docs/instrukcja/instrukcja.html");
    // A number counts as the program's version only after a form of "wersja" or after "wsadnik-",
    // as in a file name. The second group holds the three-part number alone, so other numbers in
    // the guide are left alone.
    const std::regex version("(wersj[a-zęi]* |wsadnik-)([0-9]+\\.[0-9]+\\.[0-9]+)");
    int versions = 0;
    // The iterator keeps pointers to the text and the expression, so both are named variables that
    // outlive the loop. One made without arguments marks the end.
    for (auto it = std::sregex_iterator(html.begin(), html.end(), version); it != std::sregex_iterator(); ++it) {
        EXPECT_EQ((*it)[2].str(), WSADNIK_VERSION) << (*it)[0].str();
        ++versions;
    }
    // Without the count, a guide that names no version would pass, as the loop would not run at
    // all.
    EXPECT_GT(versions, 0) << "the guide names no version";

    // Takes the value of each src attribute in double quotes, whatever the tag, so each of them
    // has to be a picture of the Windows build.
    const std::regex picture("src=\"([^\"]+)\"");
    int pictures = 0;
    for (auto it = std::sregex_iterator(html.begin(), html.end(), picture); it != std::sregex_iterator(); ++it) {
        const std::string path = (*it)[1].str();
        EXPECT_TRUE(path.starts_with("../screenshots/windows-")) << path << " is no picture of the Windows build";
        // The path is relative to the guide's own folder, so it is joined to that and ".." leads
        // to docs/screenshots. A picture that is not there reads as empty, like one of no bytes.
        EXPECT_FALSE(readFile(kSource + "/docs/instrukcja/" + path).empty()) << path;
        ++pictures;
    }
    EXPECT_GT(pictures, 0);
}

}  // namespace

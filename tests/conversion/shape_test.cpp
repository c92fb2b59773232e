// What the first lines of a point file prove of its shape, and what they
// do not.
#include "shape.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace wsadnik {
namespace {

// Expected texts are spelled out in full, since the tests compare whole notes; a changed word in
// the message fails them.
const std::string kHeader = "Wiersz 1 zawiera nazwy kolumn, a nie punkt. Proszę usunąć ten wiersz.";
// The line number goes into the sentence as well as into the note's first field, so a case passes
// the same number twice, as in {3, semicolons(3)}.
std::string semicolons(int line)
{
    return "Wiersz " + std::to_string(line)
        + " ma wartości rozdzielone średnikami (plik CSV z arkusza zapisany z polskimi ustawieniami). "
          "Proszę zapisać plik z przecinkami między wartościami i kropką jako znakiem dziesiętnym.";
}
const std::string kTrailingComma = "Wiersz 1 kończy się przecinkiem po ostatniej wartości, co dodaje pusty "
                                   "element. Proszę usunąć przecinek z końca wierszy.";
// In 11,5512631,12,7634121,45,110,5,W the commas make eight items; joining 5512631,12 and
// 7634121,45 and 110,5 leaves the five values of a record.
const std::string kDecimalCommas = "Wiersz 1 ma liczby z przecinkiem dziesiętnym, więc więcej niż pięć "
                                   "elementów. Proszę zapisać liczby z kropką jako znakiem dziesiętnym.";
const std::string kBlanks =
    "Wiersz 1 ma wartości rozdzielone spacjami lub tabulatorami. Proszę rozdzielić wartości przecinkami.";

// An empty list is as much a result as a note: near misses stand beside the shapes that are told,
// such as six semicolon values beside five, or four words beside five.
TEST(Shape, OnlyWhatTheLinesProveIsTold)
{
    struct Case {
        const char* name;
        std::string text;
        // False when the text may stop inside its last line. The same 15;512;634;10;W with no line
        // end gives a note when whole, and none when cut, as more values could follow.
        bool whole;
        std::vector<ShapeNote> notes;
    };
    // The Ctrl-Z literal is split in two because a hex escape takes in every hex digit after it,
    // so the 15 would become part of the escape.
    const Case cases[] = {
        {"a tidy record", "15,512,634,10,W\r\n", true, {}},
        {"decimal points", "15.5,512.25,634.1,10,W\r\n", true, {}},
        {"a kind code of no kind", "15,512,634,10,X\r\n", true, {}},
        {"names alone, no line of values", "Nr,X,Y,H,Kod\r\n", true, {}},
        {"names above a record", "Nr,X,Y,H,Kod\r\n15,512,634,10,W\r\n", true, {{1, kHeader}}},
        {"names above semicolons", "Nr;X;Y;H;Kod\r\n11;5512631,12;7634121,45;110,5;W\r\n", true,
         {{1, kHeader}, {2, semicolons(2)}}},
        {"names with a digit are values", "Nr1,X,Y,H,Kod\r\n15,512,634,10,W\r\n", true, {}},
        {"semicolons", "15;512;634;10;W\r\n", true, {{1, semicolons(1)}}},
        {"semicolons, one at the end", "15;512;634;10;W;\r\n", true, {{1, semicolons(1)}}},
        {"semicolons, six values", "15;512;634;10;1;W\r\n", true, {}},
        {"a comma after the last value", "15,512,634,10,W,\r\n", true, {{1, kTrailingComma}}},
        {"a quoted empty last item", "15,512,634,10,W,\"\"\r\n", true, {}},
        {"decimal commas", "11,5512631,12,7634121,45,110,5,W\r\n", true, {{1, kDecimalCommas}}},
        {"more items that are no numbers", "11,a,12,b,45,110,5,W\r\n", true, {}},
        {"tabs", "15\t512\t634\t10\tW\r\n", true, {{1, kBlanks}}},
        {"blanks", "15  512 634 10 w\r\n", true, {{1, kBlanks}}},
        {"four words", "15 512 634 W\r\n", true, {}},
        {"blank lines first", "\r\n  \r\n15;512;634;10;W\r\n", true, {{3, semicolons(3)}}},
        {"a last line without its end, whole", "15;512;634;10;W", true, {{1, semicolons(1)}}},
        {"a line the first look cuts", "15;512;634;10;W", false, {}},
        {"after a Ctrl-Z", "\x1A" "15;512;634;10;W\r\n", true, {}},
        {"a quote left open", "\"15,512,634,10,W,\r\n", true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(shapeNotes(c.text, c.whole), c.notes);
    }
}

// One line out of step with the file: why it holds another number of items.
TEST(Shape, OneLineTellsWhyItHoldsAnotherCount)
{
    // Here the line comes alone, without its end, and the note is a sentence's remainder with no
    // line number. An empty note means that nothing is proved.
    struct Case {
        const char* name;
        std::string line;
        std::string note;
    };
    // In 15;512,5;634;10;W the comma is a decimal one inside the second of five values, and the
    // semicolons are still what the note names.
    const Case cases[] = {
        {"a comma after the last value", "15,512,634,10,W,",
         "kończy się przecinkiem po ostatniej wartości, co dodaje pusty element. Proszę usunąć ten przecinek."},
        {"decimal commas", "11,5512631,12,7634121,45,110,5,W",
         "ma liczby z przecinkiem dziesiętnym. Proszę zapisać je z kropką jako znakiem dziesiętnym."},
        {"semicolons", "15;512,5;634;10;W", "ma wartości rozdzielone średnikami. Proszę rozdzielić je przecinkami."},
        {"tabs", "15\t512\t634\t10\tW",
         "ma wartości rozdzielone spacjami lub tabulatorami. Proszę rozdzielić je przecinkami."},
        {"a value missing proves nothing", "15,512,634,W", ""},
        {"a comma too many in the middle proves nothing", "15,,512,634,10,W", ""},
        {"a kind code of no kind proves nothing", "15,512,634,10,X,", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(lineShapeNote(c.line), c.note);
    }
}

}  // namespace
}  // namespace wsadnik

/*
 * Holds the precinct register, the list order made from it and the comparison behind Polish
 * sorting to fixed expectations. The register tests use numberedPart to split names such as "Place
 * -3", then check the counts, the numbering and the spacing of what is left. The list order is
 * checked at both ends, at a few telling neighbours and as a whole against the register's
 * contents. The last test calls comparePolish directly with pairs that each show a rule. The tests
 * share no state and can run in any order.
 */
#include "batchfield.h"
#include "polishorder.h"
#include "precincts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

using wsadnik::precinctRegister;

// "Place -3" or "Place 2": a numbered part of a place.
struct Part {
    std::string place;
    bool hyphen;
    int number;
};

// Walks back over the trailing digits, then looks at what stands before them: "Brzeg -10" gives
// place "Brzeg", hyphen true, number 10. A name without final digits, or with digits joined
// straight to a word as in "Wola1", gives nullopt. The number must fit an int, or std::stoi
// throws.
std::optional<Part> numberedPart(std::string_view entry)
{
    std::size_t digits = entry.size();
    while (digits > 0 && entry[digits - 1] >= '0' && entry[digits - 1] <= '9')
        --digits;
    if (digits == entry.size())
        return std::nullopt;
    const int number = std::stoi(std::string(entry.substr(digits)));
    if (entry.substr(0, digits).ends_with(" -"))
        return Part{std::string(entry.substr(0, digits - 2)), true, number};
    if (entry.substr(0, digits).ends_with(" "))
        return Part{std::string(entry.substr(0, digits - 1)), false, number};
    return std::nullopt;
}

TEST(PrecinctRegister, HoldsOneNameTwiceAsEntries71And98)
{
    const auto entries = precinctRegister();
    // Must hold before the fixed indexes below are used; they count from zero, so 70 is entry 71.
    ASSERT_EQ(entries.size(), 165u);
    EXPECT_EQ(entries[70], entries[97]);
    EXPECT_FALSE(numberedPart(entries[70]));
    const std::set<std::string_view> distinct(entries.begin(), entries.end());
    // One fewer than the entries, so the pair above is the sole repetition.
    EXPECT_EQ(distinct.size(), 164u);
}

TEST(PrecinctRegister, NumberedPartsOfFivePlacesRunFromOneWithoutGaps)
{
    // The hyphen is part of the key, so a place written both ways would form two groups, not one
    // mixed run.
    std::map<std::pair<std::string, bool>, std::vector<int>> parts;
    int singlePlaces = 0;
    int twoWordNames = 0;
    for (std::string_view entry : precinctRegister()) {
        SCOPED_TRACE(std::string(entry));
        if (const auto part = numberedPart(entry)) {
            parts[{part->place, part->hyphen}].push_back(part->number);
            continue;
        }
        // A name that numberedPart turned down may hold no digit or hyphen anywhere, so a misspelt
        // part such as "Wola1" fails here instead of passing as a place.
        EXPECT_EQ(entry.find_first_of("0123456789-"), std::string_view::npos);
        ++singlePlaces;
        const auto blanks = std::ranges::count(entry, ' ');
        EXPECT_LE(blanks, 1);
        twoWordNames += blanks == 1;
    }
    EXPECT_EQ(singlePlaces, 135);
    EXPECT_EQ(twoWordNames, 5);

    std::multiset<std::pair<bool, int>> shapes;  // (hyphen, parts)
    for (const auto& [place, numbers] : parts) {
        SCOPED_TRACE(place.first);
        std::vector<int> expected(numbers.size());
        // Fills in 1, 2, 3 and so on up to the group's size. The numbers are compared unsorted, so
        // a gap, a repetition or a part out of turn in the register fails.
        std::ranges::generate(expected, [n = 0]() mutable { return ++n; });
        EXPECT_EQ(numbers, expected);
        shapes.emplace(place.second, int(numbers.size()));
    }
    // These sizes add up to 30 parts, which with the 135 single places make the 165 entries.
    const std::multiset<std::pair<bool, int>> expectedShapes{
        {true, 10}, {true, 11}, {true, 4}, {true, 3}, {false, 2}};
    EXPECT_EQ(shapes, expectedShapes);
}

TEST(PrecinctRegister, EveryEntryFitsTheBatchFile)
{
    for (std::string_view entry : precinctRegister()) {
        SCOPED_TRACE(std::string(entry));
        // An assertion, because front() and back() below are undefined on an empty name.
        ASSERT_FALSE(entry.empty());
        EXPECT_TRUE(wsadnik::fitsBatchField(entry));
        // Stray blanks would make two entries look alike in the list.
        EXPECT_NE(entry.front(), ' ');
        EXPECT_NE(entry.back(), ' ');
        EXPECT_EQ(entry.find("  "), std::string_view::npos);
    }
}

TEST(PrecinctListOrder, IsTheRegisterInPolishAlphabeticalOrder)
{
    const auto list = wsadnik::precinctListOrder();
    const std::vector<std::string_view> start(list.begin(), list.begin() + 12);
    const std::vector<std::string_view> expectedStart{
        "Adamów", "Babice", "Bartniki", "Bąków", "Bełchów", "Białobrzegi",
        "Bielawy", "Boczki", "Bogoria", "Boguszyce", "Borowiec", "Brzeziny"};
    EXPECT_EQ(start, expectedStart);
    const std::vector<std::string_view> end(list.end() - 4, list.end());
    const std::vector<std::string_view> expectedEnd{"Żychów -2", "Żychów -3", "Żychów -4", "Żydów"};
    EXPECT_EQ(end, expectedEnd);

    // Position of the first match, so for a name held twice the second copy is looked for one
    // place further on.
    const auto at = [&](std::string_view name) { return std::ranges::find(list, name) - list.begin(); };
    // Neighbours that plain byte order would part: 10 follows 9 by value, Ł comes after the last
    // L, and ó sorts after o, which puts "Górki" behind "Gostków".
    EXPECT_EQ(at("Kiernozia -10"), at("Kiernozia -9") + 1);
    EXPECT_EQ(at("Łagiewniki"), at("Lisiewice") + 1);
    EXPECT_EQ(at("Górki Małe"), at("Gostków") + 1);
    EXPECT_EQ(list[std::size_t(at("Wola")) + 1], "Wola");

    // Multisets ignore order but keep repetitions, so a name lost or doubled by the sorting shows
    // up.
    std::multiset<std::string_view> listed(list.begin(), list.end());
    std::multiset<std::string_view> registered(precinctRegister().begin(), precinctRegister().end());
    EXPECT_EQ(listed, registered);
}

TEST(PolishOrder, ComparesByPolishAlphabetThenNumbersThenCase)
{
    // Case decides only between names otherwise equal: "wola" comes before "Wola", yet "Wola"
    // before "wolab". The 20-digit numbers exceed 64 bits and differ in the last digit, so a
    // comparison that overflowed or rounded could not be relied on to tell them apart.
    const struct {
        const char* before;
        const char* after;
    } rows[] = {
        {"Lipno", "Łąka"},        {"Łąka", "Maków"},         {"Zawada", "Źródła"},
        {"Źródła", "Żabno"},      {"Ozy", "Órka"},           {"Órka", "Pa"},
        {"Dąb", "Dba"},           {"Brzeg -2", "Brzeg -10"}, {"Wola 09", "Wola 10"},
        {"Wola", "Wola Duża"},    {"Wola Duża", "Wola-Duża"}, {"Wola-Duża", "Wola1"},
        {"Wola1", "Wolaa"},       {"Wolaz", "Wolaé"},        {"wola", "Wola"},
        {"Wola", "wolab"},        {"Brzeg -99999999999999999998", "Brzeg -99999999999999999999"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.before) + " / " + row.after);
        EXPECT_LT(wsadnik::comparePolish(row.before, row.after), 0);
        EXPECT_GT(wsadnik::comparePolish(row.after, row.before), 0);
        EXPECT_EQ(wsadnik::comparePolish(row.before, row.before), 0);
    }
    // Leading zeros do not count, so two different spellings can compare equal.
    EXPECT_EQ(wsadnik::comparePolish("Wola 007", "Wola 7"), 0);
}

}  // namespace

#include "precincts.h"
#include "run.h"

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
    ASSERT_EQ(entries.size(), 165u);
    EXPECT_EQ(entries[70], entries[97]);
    EXPECT_FALSE(numberedPart(entries[70]));
    const std::set<std::string_view> distinct(entries.begin(), entries.end());
    EXPECT_EQ(distinct.size(), 164u);
}

TEST(PrecinctRegister, NumberedPartsOfFivePlacesRunFromOneWithoutGaps)
{
    std::map<std::pair<std::string, bool>, std::vector<int>> parts;
    int singlePlaces = 0;
    int twoWordNames = 0;
    for (std::string_view entry : precinctRegister()) {
        SCOPED_TRACE(std::string(entry));
        if (const auto part = numberedPart(entry)) {
            parts[{part->place, part->hyphen}].push_back(part->number);
            continue;
        }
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
        std::ranges::generate(expected, [n = 0]() mutable { return ++n; });
        EXPECT_EQ(numbers, expected);
        shapes.emplace(place.second, int(numbers.size()));
    }
    const std::multiset<std::pair<bool, int>> expectedShapes{
        {true, 10}, {true, 11}, {true, 4}, {true, 3}, {false, 2}};
    EXPECT_EQ(shapes, expectedShapes);
}

TEST(PrecinctRegister, EveryEntryFitsTheBatchFile)
{
    for (std::string_view entry : precinctRegister()) {
        SCOPED_TRACE(std::string(entry));
        ASSERT_FALSE(entry.empty());
        EXPECT_TRUE(wsadnik::fitsBatchField(entry));
        // Stray blanks would make two entries look alike in the list.
        EXPECT_NE(entry.front(), ' ');
        EXPECT_NE(entry.back(), ' ');
        EXPECT_EQ(entry.find("  "), std::string_view::npos);
    }
}

}  // namespace

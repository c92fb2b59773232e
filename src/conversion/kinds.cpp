/*
 * Holds the fixed table of point kinds and the ways to reach its rows. The table is built at
 * compile time, and both lists lead to the same rows, so a pointer to one stays valid for the
 * whole run. findKind ignores ASCII letter case in a caption, while accepts wants an item's code
 * spelled exactly as listed.
 */
#include "kinds.h"

#include <algorithm>

namespace wsadnik {

namespace {

#define WSADNIK_COLUMNS " ZUDP=_code.n;NRI;_X;_Y;_H;NSP;MJS.n;MPD.n;BLP.n;STS.n"

constexpr std::array<PointKind, kKindCount> kKinds{{
    {"CO", "Lista_plik_co", {"CO", "co", "Co", "cO"}, 4, "co.wsd",
     "#Punkty cieplne" WSADNIK_COLUMNS, "GZPCPZ"},
    {"E", "Lista_plik_e", {"e", "E"}, 2, "energia.wsd",
     "#Punkty elektroenergetyczne" WSADNIK_COLUMNS, "GZPEPZ"},
    {"G", "Lista_plik_g", {"g", "G"}, 2, "gaz.wsd", "#Punkty gazowe" WSADNIK_COLUMNS, "GZPGPZ"},
    {"K", "Lista_plik_k", {"K", "k"}, 2, "kanaliza.wsd",
     "#Punkty kanalizacyjne" WSADNIK_COLUMNS, "GZPKPZ"},
    {"T", "Lista_plik_t", {"T", "t"}, 2, "telefon.wsd",
     "#Punkty telekom." WSADNIK_COLUMNS, "GZPTPZ"},
    {"TV", "Lista_plik_tv", {"TV", "tv", "Tv", "tV"}, 4, "tv.wsd",
     "#Punkty specjalne" WSADNIK_COLUMNS, "GZPSPZ"},
    {"W", "Lista_plik_w", {"W", "w"}, 2, "woda.wsd",
     "#Punkty wodociągowe" WSADNIK_COLUMNS, "GZPWPZ"},
    {"I", "Lista_plik_i", {"I", "i"}, 2, "inne.wsd",
     "#Punkty specjalne" WSADNIK_COLUMNS, "GZPSPZ"},
}};

#undef WSADNIK_COLUMNS

// A row short of the count would stand empty.
static_assert(std::ranges::none_of(kKinds, [](const PointKind& kind) { return kind.caption.empty(); }));

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

bool PointKind::accepts(std::string_view code) const
{
    // Records go through the code index; this tells the shape notes whether
    // an item is a kind code at all.
    const auto same = [code](std::string_view accepted) {
        if (accepted.size() != code.size())
            return false;
        for (std::size_t i = 0; i < code.size(); ++i) {
            if (accepted[i] != code[i])
                return false;
        }
        return true;
    };
    // Stops at codeCount because the unused places in codes are empty views: a row of two codes
    // would otherwise accept an empty item.
    return std::any_of(codes.begin(), codes.begin() + codeCount, same);
}

std::span<const PointKind> pointKinds() { return kKinds; }

std::span<const PointKind* const> allPointKinds()
{
    static const std::array<const PointKind*, kKinds.size()> rows = [] {
        std::array<const PointKind*, kKinds.size()> list{};
        for (std::size_t i = 0; i < kKinds.size(); ++i)
            list[i] = &kKinds[i];
        return list;
    }();
    return rows;
}

const PointKind* findKind(std::string_view caption)
{
    for (const PointKind& kind : kKinds) {
        // Only the argument goes through upper, so the table's captions must be in capitals: tv
        // becomes TV and matches, while a row captioned Tv would never be found.
        if (std::ranges::equal(kind.caption, caption, {}, {}, upper))
            return &kind;
    }
    return nullptr;
}

}  // namespace wsadnik

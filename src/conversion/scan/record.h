#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace wsadnik::scan {

// A record of a kind the run writes, as the scanner gives it. Every view lies
// in a PaddedBlock, so a copy may read past an item in blocks of a fixed size.
struct Record {
    // Items 1-4 as they stood side by side on a plain line, one comma apart
    // and no other comma among them; empty when items holds them.
    std::string_view joined;
    std::array<std::string_view, 4> items;
    int taker = -1;  // the kind's place in the code index
};

// Where a scan of the read buffer stands. The scan starts and stops at a
// line's start; blocks of 64 bytes lie at multiples of 64 from base.
struct Position {
    const char* base;
    const char* pos;
    const char* end;  // of the bytes read; a PaddedBlock's padding lies behind
    std::uint64_t lines = 0;       // taken: lines of one record, and blank ones
    std::uint64_t records = 0;     // of them, lines of one record
    std::uint64_t lastRecord = 0;  // 1-based place of the last such line among them
    // Records of no kind: the scan stops at one while catchNoKind, so that
    // the general rules read it whole; past that it counts them in noKind.
    bool catchNoKind = false;
    std::uint64_t noKind = 0;
};

}  // namespace wsadnik::scan

#pragma once

#include "batchwriter.h"
#include "codeindex.h"
#include "listinput.h"

#include <cstdint>
#include <span>

namespace wsadnik {

// How reading a point file's records ended.
struct RecordsStop {
    enum class Kind { End, ReadError, Malformed, WriteFailed };
    Kind kind = Kind::End;
    FormatProblem problem = FormatProblem::None;
    std::uint64_t line = 0;
    std::uint64_t item = 0;
    std::size_t writer = 0;  // the one that failed
};

// Reads records to the end and writes each of a kind in codes with that
// kind's writer (writers and points in the index's order), counting them.
RecordsStop convertRecords(ListInputReader& reader, const CodeIndex& codes,
                           std::span<BatchWriter* const> writers, std::span<std::uint64_t> points);

}  // namespace wsadnik

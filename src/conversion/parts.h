#pragma once

#include "encoding.h"
#include "records.h"

#include <cstdint>

namespace wsadnik {

// How a large point file is split among threads.
struct PartTuning {
    std::size_t partBytes = 256 * 1024;  // even, for UTF-16
    unsigned threads = 0;                 // 0: one per processor, at most four
    std::uint64_t smallestFile = 4 * 1024 * 1024;  // below it, one thread reads all
};

// For tests: small parts and files, so that part boundaries fall everywhere.
void setPartTuning(const PartTuning& tuning);
PartTuning partTuning();

// Whether a file of this size is read in parts.
bool worthParts(std::uint64_t fileSize);

struct PartsResult {
    enum class Outcome {
        Done,         // every record written, in the file's order
        GaveUp,       // the file needs reading from its start on one thread
        WriteFailed,  // writers[writer] failed
    };
    Outcome outcome = Outcome::GaveUp;
    std::size_t writer = 0;
};

// Converts the file in parts that start and end at line feeds, several at
// once, each part's records handed to writers in the file's order. Any part
// that is not plainly well formed on its own (a record over its end, a
// fault, a Ctrl-Z, a line too long to find its end, a byte that refutes a
// guessed encoding, with check then refuted) gives the whole file up before
// anything of that part is written: the one-thread reading then tells the
// fault where it stands. The reading's points and notes are only valid when
// Done.
PartsResult convertInParts(Reading& reading, GuessCheck& check);

}  // namespace wsadnik

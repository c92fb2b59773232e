#pragma once

#include "record.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace wsadnik {
class CodeIndex;
}

namespace wsadnik::scan {

// The masks one pass of a kernel's classifier makes of a block of 64 bytes,
// one bit a byte.
struct Classes {
    std::uint64_t lf = 0;
    std::uint64_t comma = 0;
    std::uint64_t cr = 0;
    std::uint64_t quote = 0;
    std::uint64_t blank = 0;  // blanks and tabs
    std::uint64_t fault = 0;  // the other bytes that need a look (needsALook)
    bool quiet = false;       // the cheap test's word that none does
};

struct Decoded {
    std::size_t read = 0;
    std::size_t written = 0;
};

// One build of the scanner: the same code for every instruction set, only
// the steps that turn a block of 64 bytes into bit masks differ.
struct Kernel {
    std::string_view name;

    // Takes, from pos, the lines that each hold one whole record with no
    // fault, and blank lines, filling out from the front with the records
    // whose kind code the index knows; stops at the first line that is for
    // the general rules (a record over lines, a fault, a line the buffer
    // cuts) or when out is full. Gives how many went into out.
    std::size_t (*records)(Position& at, std::span<Record> out, const CodeIndex& codes);

    // Decodes the UTF-8 at in's start as far as it is ASCII or two-byte
    // sequences (lead 0xC2-0xDF) and both reach: an ASCII byte to itself, a
    // sequence to pairs[(lead - 0xC2) << 6 | (next & 0x3F)]. Stops at
    // anything else. Bytes of out past what it gives, within outSize, may be
    // written too.
    Decoded (*utf8Pairs)(const unsigned char* in, std::size_t inSize, char* out, std::size_t outSize,
                         const unsigned char* pairs);

    // The same for UTF-16 units below 0x80, each to its byte, in blocks of
    // 16 units; gives how many units.
    std::size_t (*asciiUnits)(const unsigned char* in, std::size_t units, char* out, std::size_t outSize,
                              bool bigEndian);

    // Whether a byte above 0x7F stands among size bytes at in. Runs over
    // every read of a file whose encoding is still open, so it branches once
    // per 512 bytes.
    bool (*anyHigh)(const unsigned char* in, std::size_t size);

    // For the tests: the masks the records' classification pass makes of the
    // 64 bytes at block.
    Classes (*classify)(const char* block);
};

// The kernel in use: the widest the processor runs, unless the environment
// names another in WSADNIK_SCAN_KERNEL (scalar, sse2, avx2) that it runs.
const Kernel& kernel();

// Every kernel the processor runs, the scalar one first.
std::span<const Kernel* const> kernels();

// For tests and the fuzzer: the kernel in use from now on, for every thread.
void useKernel(const Kernel& kernel);

}  // namespace wsadnik::scan

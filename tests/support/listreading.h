#pragma once

#include "bytesource.h"
#include "codeindex.h"
#include "decoding.h"
#include "listinput.h"
#include "reference.h"
#include "scan/kernel.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace wsadnik::reference {

// Hands out bytes in reads of at most chunk bytes, so that items cross
// refills and sequences cross decoder reads.
class ChunkedSource final : public ByteSource {
public:
    ChunkedSource(std::string_view bytes, std::size_t chunk) : m_bytes(bytes), m_chunk(chunk) {}
    std::ptrdiff_t read(char* buf, std::size_t size) override;

private:
    std::string_view m_bytes;
    std::size_t m_chunk;
};

// The list input over a whole file held in memory, its encoding settled from
// all of it, fed in reads of at most chunk bytes into a buffer of block
// bytes.
class WholeFileReading {
public:
    WholeFileReading(std::string_view bytes, std::size_t chunk, std::size_t block);
    ListInputReader& reader() { return m_reader; }

private:
    FileText m_text;
    ChunkedSource m_raw;
    GuessCheck m_check;
    std::unique_ptr<ByteSource> m_decoded;
    ListInputReader m_reader;
};

// The file read by the list input, fed in reads of at most chunk bytes
// into a buffer of block bytes. With bulk 0, record by record; otherwise as
// the converter reads: records in bulk of up to bulk at a time while the
// reader gives them, one by one otherwise, those of no kind in codes passed
// over, each kind code given as its taker's place (takerName).
Records readWithListInput(std::string_view bytes, std::size_t chunk, std::size_t block,
                          std::size_t bulk = 0, const CodeIndex* codes = nullptr);

// The records of a reading that a kind in codes takes, as readWithListInput
// gives them in bulk.
Records selected(const Records& reading, const CodeIndex& codes);

std::string takerName(int taker);

// The code index of all kinds, and of kind W alone.
const CodeIndex& allKinds();
const CodeIndex& kindW();

// One kernel of the scanner in use for a scope; the widest after it.
class KernelInUse {
public:
    explicit KernelInUse(const scan::Kernel& kernel) { scan::useKernel(kernel); }
    ~KernelInUse() { scan::useKernel(*scan::kernels().back()); }
    KernelInUse(const KernelInUse&) = delete;
    KernelInUse& operator=(const KernelInUse&) = delete;
};

}  // namespace wsadnik::reference

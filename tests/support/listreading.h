#pragma once

#include "codeindex.h"
#include "reference.h"
#include "scan/kernel.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace wsadnik::reference {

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

/*
 * Picks the scan kernel the program runs and hands it out. The list of runnable kernels is made on
 * first use and kept; from it and the environment comes a first choice, held in one atomic pointer
 * that kernel() reads and useKernel() replaces.
 */
#include "kernel.h"
#include "targets.h"

#include <array>
#include <atomic>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace wsadnik::scan {

extern const Kernel kScalarKernel;
#ifdef WSADNIK_SSE2_KERNEL
extern const Kernel kSse2Kernel;
#endif
#ifdef WSADNIK_AVX2_KERNEL
extern const Kernel kAvx2Kernel;
#endif

namespace {

bool runsAvx2()
{
#ifdef WSADNIK_AVX2_KERNEL
    // Fills in the processor data the test below reads, which a call during static initialization
    // could find unset.
    __builtin_cpu_init();
    return WSADNIK_RUNS_AVX2();
#else
    return false;
#endif
}

// Narrowest first, so the last is the widest.
std::vector<const Kernel*> runnable()
{
    std::vector<const Kernel*> list{&kScalarKernel};
#ifdef WSADNIK_SSE2_KERNEL
    list.push_back(&kSse2Kernel);
#endif
#ifdef WSADNIK_AVX2_KERNEL
    if (runsAvx2())
        list.push_back(&kAvx2Kernel);
#endif
    return list;
}

const std::vector<const Kernel*>& all()
{
    static const std::vector<const Kernel*> list = runnable();
    return list;
}

const Kernel* chosen()
{
    const char* const named = std::getenv("WSADNIK_SCAN_KERNEL");
    for (const Kernel* k : all()) {
        if (named && k->name == named)
            return k;
    }
    // A name not in the list, such as avx2 on a processor without it, also ends here.
    return all().back();
}

std::atomic<const Kernel*>& current()
{
    // Set once, on the first call: a later change of the environment has no effect.
    static std::atomic<const Kernel*> kernel{chosen()};
    return kernel;
}

}  // namespace

const Kernel& kernel() { return *current().load(std::memory_order_relaxed); }

std::span<const Kernel* const> kernels() { return all(); }

void useKernel(const Kernel& kernel) { current().store(&kernel, std::memory_order_relaxed); }

}  // namespace wsadnik::scan

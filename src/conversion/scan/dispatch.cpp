#include "kernel.h"

#include <array>
#include <atomic>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace wsadnik::scan {

extern const Kernel kScalarKernel;
#if defined(__x86_64__) || defined(_M_X64)
extern const Kernel kSse2Kernel;
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define WSADNIK_AVX2_KERNEL 1
extern const Kernel kAvx2Kernel;
#endif

namespace {

bool runsAvx2()
{
#ifdef WSADNIK_AVX2_KERNEL
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2")
        && __builtin_cpu_supports("popcnt") && __builtin_cpu_supports("pclmul");
#else
    return false;
#endif
}

// Narrowest first, so the last is the widest.
std::vector<const Kernel*> runnable()
{
    std::vector<const Kernel*> list{&kScalarKernel};
#if defined(__x86_64__) || defined(_M_X64)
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
    return all().back();
}

std::atomic<const Kernel*>& current()
{
    static std::atomic<const Kernel*> kernel{chosen()};
    return kernel;
}

}  // namespace

const Kernel& kernel() { return *current().load(std::memory_order_relaxed); }

std::span<const Kernel* const> kernels() { return all(); }

void useKernel(const Kernel& kernel) { current().store(&kernel, std::memory_order_relaxed); }

}  // namespace wsadnik::scan

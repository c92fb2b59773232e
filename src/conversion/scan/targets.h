#pragma once

// Which scan kernels a build can have, and what the AVX2 kernel asks of the
// processor, in one place: the kernels, the dispatcher and the writer's copy
// all go by these.

// SSE2 is part of every x86-64.
#if defined(__x86_64__) || defined(_M_X64)
#define WSADNIK_SSE2_KERNEL 1
#endif

// The AVX2 kernel is built with the compiler's per-function target, which
// GCC and Clang have; the processor must run every instruction set named.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define WSADNIK_AVX2_KERNEL 1
#define WSADNIK_RUNS_AVX2()                                                                          \
    (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2") \
     && __builtin_cpu_supports("popcnt") && __builtin_cpu_supports("pclmul"))
// The same list, as the functions between these two are built for.
#if defined(__clang__)
#define WSADNIK_AVX2_BEGIN                                                                            \
    _Pragma("clang attribute push(__attribute__((target(\"avx2,bmi,bmi2,popcnt,pclmul\"))), apply_to = function)")
#define WSADNIK_AVX2_END _Pragma("clang attribute pop")
#else
#define WSADNIK_AVX2_BEGIN _Pragma("GCC push_options") _Pragma("GCC target(\"avx2,bmi,bmi2,popcnt,pclmul\")")
#define WSADNIK_AVX2_END _Pragma("GCC pop_options")
#endif
#endif

#pragma once

// Instructions per record, counted by callgrind: unlike wall times on a
// shared virtual machine they do not move from run to run.

#include "scenarios.h"

namespace wsadnik::bench {

// Every shape at 200,000 records, kind W, start-up included, on one
// processor; skipped with a word when valgrind is not on PATH.
bool instructionCounts(const Bench& bench);

}  // namespace wsadnik::bench

/*
 * Holds one process-wide suffix, empty until set; the getter hands out a reference, without a
 * lock.
 */
#include "module1.h"

#include <utility>

namespace wsadnik {

namespace {
std::string g_caseSuffix;
}

const std::string& Module1::CaseSuffix() { return g_caseSuffix; }

void Module1::setCaseSuffix(std::string suffix) { g_caseSuffix = std::move(suffix); }

}  // namespace wsadnik

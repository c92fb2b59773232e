#pragma once

// The point files the benchmark converts.

#include "pointshapes.h"

#include <cstdint>
#include <filesystem>

namespace wsadnik::bench {

// A point file of the size a large survey gives: several kinds, CR LF,
// coordinates in the usual national grid shape, about 30% of kind W. Every
// shape holds the same records. Its size; 0 when it cannot be written.
std::uintmax_t generatePoints(const std::filesystem::path& path, std::uint64_t records,
                              const test::FileShape& shape = test::kFileShapes.front());

}  // namespace wsadnik::bench

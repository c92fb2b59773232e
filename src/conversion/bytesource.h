#pragma once

#include <cstddef>

namespace wsadnik {

class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Bytes put into buf; 0 at the end; -1 when reading failed.
    virtual std::ptrdiff_t read(char* buf, std::size_t size) = 0;
};

}  // namespace wsadnik

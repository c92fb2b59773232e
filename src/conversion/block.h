#pragma once

#include <cstddef>
#include <memory>

namespace wsadnik {

// A byte buffer left unzeroed: every byte is written before it is read, and
// zeroing the run's buffers cost a small file more than its conversion.
class Block {
public:
    explicit Block(std::size_t size)
        : m_data(std::make_unique_for_overwrite<char[]>(size)), m_size(size)
    {
    }

    char* data() { return m_data.get(); }
    const char* data() const { return m_data.get(); }
    std::size_t size() const { return m_size; }

    // Makes room for at least size bytes; the contents are not kept.
    void reserveFresh(std::size_t size)
    {
        if (size <= m_size)
            return;
        m_data = std::make_unique_for_overwrite<char[]>(size);
        m_size = size;
    }

private:
    std::unique_ptr<char[]> m_data;
    std::size_t m_size;
};

}  // namespace wsadnik

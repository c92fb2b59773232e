#pragma once

#include <cstddef>
#include <cstring>
#include <memory>

namespace wsadnik {

// A byte buffer left unzeroed: every byte is written before it is read, so
// zeroing would only add to every run, most of all to a small file's.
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

// A Block that may be read kPadding bytes past its size, whatever lies
// there: the scanner takes 64 bytes at a time up to the last byte read, and
// a writer copies an item found there in blocks of up to 64 bytes.
class PaddedBlock {
public:
    static constexpr std::size_t kPadding = 64;

    explicit PaddedBlock(std::size_t size) : m_block(size + kPadding), m_size(size)
    {
        // Defined bytes, so that what is read past a short file is too.
        std::memset(m_block.data() + size, 0, kPadding);
    }

    char* data() { return m_block.data(); }
    const char* data() const { return m_block.data(); }
    std::size_t size() const { return m_size; }

private:
    Block m_block;
    std::size_t m_size;
};

}  // namespace wsadnik

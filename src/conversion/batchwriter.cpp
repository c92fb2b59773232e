#include "batchwriter.h"

#include <cstring>

namespace wsadnik {

namespace {
constexpr std::string_view kLineEnd = "\r\n";
}

BatchWriter::BatchWriter(const PointKind& kind, std::string header, std::string_view caseSuffix)
    : m_header(std::move(header)), m_buffer(kBlock)
{
    m_prefix.append(kind.objectCode).append(";");
    m_tail.append(caseSuffix).append(kConstantFields).append(kLineEnd);
}

bool BatchWriter::create(const std::string& path)
{
    if (!m_file.create(path))
        return false;
    m_used = 0;
    return append(m_header) && append(kLineEnd);
}

bool BatchWriter::writeRecord(std::string_view nri, std::string_view x, std::string_view y,
                              std::string_view h)
{
    const std::size_t size =
        m_prefix.size() + nri.size() + x.size() + y.size() + h.size() + 3 + m_tail.size();
    if (size > m_buffer.size() - m_used) {
        if (!flush())
            return false;
        m_buffer.reserveFresh(size);  // bounded by the longest item the reader accepts
    }
    char* out = m_buffer.data() + m_used;
    const auto put = [&out](std::string_view text) {
        std::memcpy(out, text.data(), text.size());
        out += text.size();
    };
    put(m_prefix);
    const char* const first = nri.data();
    if (x.data() == first + nri.size() + 1 && y.data() == x.data() + x.size() + 1
        && h.data() == y.data() + y.size() + 1) {
        // Four items that stood side by side in the input, one separator
        // apart: one copy, then the separators become ";".
        put(std::string_view(first, static_cast<std::size_t>(h.data() + h.size() - first)));
        char* const line = out - (h.data() + h.size() - first);
        line[nri.size()] = ';';
        line[nri.size() + 1 + x.size()] = ';';
        line[nri.size() + 1 + x.size() + 1 + y.size()] = ';';
    } else {
        put(nri);
        *out++ = ';';
        put(x);
        *out++ = ';';
        put(y);
        *out++ = ';';
        put(h);
    }
    put(m_tail);
    m_used += size;
    return true;
}

bool BatchWriter::finish()
{
    return append(kEndLine) && append(kLineEnd) && flush();
}

bool BatchWriter::append(std::string_view text)
{
    while (!text.empty()) {
        if (m_used == m_buffer.size() && !flush())
            return false;
        const std::size_t n = std::min(text.size(), m_buffer.size() - m_used);
        std::memcpy(m_buffer.data() + m_used, text.data(), n);
        m_used += n;
        text.remove_prefix(n);
    }
    return true;
}

bool BatchWriter::flush()
{
    const bool ok = m_file.write(m_buffer.data(), m_used);
    m_used = 0;
    return ok;
}

}  // namespace wsadnik

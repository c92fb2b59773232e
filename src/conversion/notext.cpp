/*
 * Recognises files that are no text from their bytes alone: by a signature at the start, by how
 * NUL bytes fall on even and odd places, and by the first NUL's line. Only NulSearch keeps state,
 * so its pieces must come in the file's order; firstNulLine() runs it once over a whole text.
 */
#include "notext.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace wsadnik {

namespace {

struct Magic {
    // Built from a literal, so its length ends at the first NUL; a signature holding one would
    // need an explicit length.
    std::string_view bytes;
    FormatProblem format;
};

// .xlsx, .ods, .docx and .odt are ZIP archives; .xls and .doc before 2007
// OLE2 compound files.
constexpr std::array<Magic, 5> kMagics{{
    {"PK\x03\x04", FormatProblem::ZipArchive},
    {"PK\x05\x06", FormatProblem::ZipArchive},  // an empty archive
    {"PK\x07\x08", FormatProblem::ZipArchive},  // a spanned one
    {"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", FormatProblem::OfficeFile},
    {"%PDF-", FormatProblem::PdfDocument},
}};

}  // namespace

FormatProblem formatByMagic(std::string_view start)
{
    for (const Magic& magic : kMagics) {
        if (start.starts_with(magic.bytes))
            return magic.format;
    }
    return FormatProblem::None;
}

bool looksLikeUtf16(std::string_view text)
{
    std::array<std::size_t, 2> nuls{};
    const std::size_t pairs = text.size() / 2;
    for (std::size_t i = 0; i < 2 * pairs; ++i)
        nuls[i % 2] += text[i] == '\0' ? 1 : 0;
    const std::size_t most = std::max(nuls[0], nuls[1]);
    const std::size_t fewest = std::min(nuls[0], nuls[1]);
    // "Nr,1" in UTF-16LE has 4 pairs and NUL counts 0 and 4, so it passes; all zeros give 4 and 4
    // and fail, as 32 > 4. Empty text would pass both comparisons, hence the check of pairs.
    return pairs != 0 && 2 * most >= pairs && 8 * fewest <= most;
}

bool NulSearch::take(std::string_view bytes)
{
    if (m_found || m_ended)
        return false;
    const void* nul = std::memchr(bytes.data(), '\0', bytes.size());
    const void* ctrlZ = std::memchr(bytes.data(), '\x1A', bytes.size());
    // A byte not found counts as lying at the piece's end, so the minimum works in every case.
    const auto at = [&bytes](const void* p) {
        return p ? static_cast<std::size_t>(static_cast<const char*>(p) - bytes.data()) : bytes.size();
    };
    const std::size_t end = std::min(at(nul), at(ctrlZ));
    countLines(bytes.substr(0, end));
    m_found = nul && at(nul) < at(ctrlZ);
    m_ended = ctrlZ != nullptr;
    return !m_found && !m_ended;
}

// CR LF is one line end, as are a lone CR and a lone LF.
void NulSearch::countLines(std::string_view bytes)
{
    for (const char c : bytes) {
        if (c == '\n' && !m_afterCr)
            ++m_line;
        else if (c == '\r')
            ++m_line;
        // Kept between calls, so a CR LF split over two pieces counts once.
        m_afterCr = c == '\r';
    }
}

std::uint64_t firstNulLine(std::string_view text)
{
    const std::size_t nul = text.find('\0');
    // 0 cannot be mistaken for a line, as lines count from 1.
    if (nul == std::string_view::npos || text.substr(0, nul).find('\x1A') != std::string_view::npos)
        return 0;
    NulSearch search;
    search.take(text.substr(0, nul + 1));
    return search.line();
}

}  // namespace wsadnik

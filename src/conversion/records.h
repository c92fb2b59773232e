#pragma once

#include "batchwriter.h"
#include "codeindex.h"
#include "encoding.h"
#include "files.h"
#include "listinput.h"
#include "notes.h"

#include <cstdint>
#include <span>

namespace wsadnik {

// How reading a point file's records ended.
struct RecordsStop {
    enum class Kind { End, ReadError, Malformed, WriteFailed };
    Kind kind = Kind::End;
    FormatProblem problem = FormatProblem::None;
    std::uint64_t line = 0;
    std::uint64_t item = 0;
    std::size_t writer = 0;  // the one that failed
};

// Reads records to the end and writes each of a kind in codes with that
// kind's writer (writers and points in the index's order), counting them.
RecordsStop convertRecords(ListInputReader& reader, const CodeIndex& codes,
                           std::span<BatchWriter* const> writers, std::span<std::uint64_t> points);

// A point file's records read into the run's batch files, on one thread or
// in parts on several: what a reading takes, and what it counts and notes.
struct Reading {
    platform::InputFile& input;
    const FileText& text;
    std::span<const PointKind* const> kinds;
    std::string_view caseSuffix;            // Windows-1250, for the parts' writers of their own
    const CodeIndex& codes;                 // writers and points in its order
    std::span<BatchWriter* const> writers;  // created, header written
    std::span<std::uint64_t> points;
    FileNotes notes;
};

// Converts the whole file on this thread, from just past its mark.
RecordsStop convertWhole(Reading& reading, GuessCheck& check);

// An input file read on from an offset.
class FileSource final : public ByteSource {
public:
    FileSource(platform::InputFile& file, std::uint64_t offset) : m_file(file), m_offset(offset) {}
    std::ptrdiff_t read(char* buf, std::size_t size) override
    {
        const std::ptrdiff_t n = m_file.readAt(m_offset, buf, size);
        if (n > 0)
            m_offset += static_cast<std::uint64_t>(n);
        return n;
    }

private:
    platform::InputFile& m_file;
    std::uint64_t m_offset = 0;
};

}  // namespace wsadnik

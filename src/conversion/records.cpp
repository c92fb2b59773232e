#include "records.h"

#include "decoding.h"

#include <algorithm>
#include <array>
#include <memory>
#include <string_view>

namespace wsadnik {

RecordsStop convertRecords(ListInputReader& reader, const CodeIndex& codes,
                           std::span<BatchWriter* const> writers, std::span<std::uint64_t> points)
{
    const auto writeFailed = [](std::size_t writer) {
        RecordsStop stop;
        stop.kind = RecordsStop::Kind::WriteFailed;
        stop.writer = writer;
        return stop;
    };
    const auto malformed = [](FormatProblem problem, std::uint64_t line, std::uint64_t item) {
        RecordsStop stop;
        stop.kind = RecordsStop::Kind::Malformed;
        stop.problem = problem;
        stop.line = line;
        stop.item = item;
        return stop;
    };
    // Records come in bulk while they need no closer look, one by one when
    // they do; the first is always for next(), the buffer being empty.
    std::array<ListInputReader::Taken, 128> bulk;
    std::array<std::string_view, 5> items;
    for (;;) {
        const std::size_t taken = reader.nextRecords(bulk, codes);
        for (std::size_t i = 0; i < taken; ++i) {
            const ListInputReader::Taken& record = bulk[i];
            const auto taker = static_cast<std::size_t>(record.taker);
            BatchWriter& writer = *writers[taker];
            const bool written = record.joined.empty() ? writer.writePadded(record.items)
                                                       : writer.writeJoined(record.joined);
            if (!written) [[unlikely]]
                return writeFailed(taker);
            ++points[taker];
        }
        if (taken == bulk.size())
            continue;
        const ListInputReader::Result result = reader.next(items);
        if (result != ListInputReader::Result::Group) [[unlikely]] {
            if (result == ListInputReader::Result::End)
                return {};
            if (result == ListInputReader::Result::ReadError)
                return {RecordsStop::Kind::ReadError};
            return malformed(reader.problem(), reader.problemLine(), reader.problemItem());
        }
        // A record of no chosen kind is never written, so what it holds
        // cannot harm a batch file; one that is written must be clean. Its
        // kind code is clean whenever a kind accepts it.
        const int found = codes.find(items[4]);
        if (found < 0) {
            if (found == CodeIndex::kNoKind)
                reader.skipNoKind();
            continue;
        }
        if (const ListInputReader::ItemFault* fault = reader.contentFault(4)) [[unlikely]]
            return malformed(fault->problem, fault->line, fault->item);
        const auto taker = static_cast<std::size_t>(found);
        if (!writers[taker]->writeRecord(items[0], items[1], items[2], items[3]))
            return writeFailed(taker);
        ++points[taker];
    }
}

RecordsStop convertWhole(Reading& reading, GuessCheck& check)
{
    std::ranges::fill(reading.points, 0);
    FileSource file(reading.input, reading.text.markSize);
    const std::unique_ptr<ByteSource> decoded = textSource(file, reading.text, check);
    ListInputReader reader(decoded ? *decoded : static_cast<ByteSource&>(file));
    if (!nulEndsText(reading.text))
        reader.takeNulAsControl();
    const RecordsStop stop = convertRecords(reader, reading.codes, reading.writers, reading.points);
    reading.notes = reader.notes();
    return stop;
}

}  // namespace wsadnik

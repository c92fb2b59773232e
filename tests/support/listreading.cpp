/*
 * Reads a point file held in memory through ListInputReader and collects the outcome as Records,
 * which tests can compare. WholeFileReading sets up the chain from raw bytes through an optional
 * decoder to the reader, and readWithListInput drives that reader singly or in bulk. selected
 * reduces a full reading to the form a bulk reading has, so that the two can be held side by side.
 */
#include "listreading.h"

#include "decoding.h"
#include "kinds.h"
#include "listinput.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <span>
#include <vector>

namespace wsadnik::reference {

// Ten bytes with a chunk of 4 come as 4, 4, 2 and then 0, which is the end.
std::ptrdiff_t ChunkedSource::read(char* buf, std::size_t size)
{
    const std::size_t n = std::min({size, m_chunk, m_bytes.size()});
    std::memcpy(buf, m_bytes.data(), n);
    m_bytes.remove_prefix(n);
    return static_cast<std::ptrdiff_t>(n);
}

// The members are built in the order they are declared, and each may refer to those before it: the
// decoder to the raw source, the text and the check, the reader to either source. The byte order
// mark is cut off before the raw source sees it. A null m_decoded means the raw bytes are read
// directly.
WholeFileReading::WholeFileReading(std::string_view bytes, std::size_t chunk, std::size_t block)
    : m_text(textOf(bytes, true)), m_raw(bytes.substr(m_text.markSize), chunk),
      m_decoded(textSource(m_raw, m_text, m_check)),
      m_reader(m_decoded ? *m_decoded : static_cast<ByteSource&>(m_raw), block)
{
    if (!nulEndsText(m_text))
        m_reader.takeNulAsControl();
}

std::string takerName(int taker) { return "taker " + std::to_string(taker); }

const CodeIndex& allKinds()
{
    static const CodeIndex index(allPointKinds());
    return index;
}

const CodeIndex& kindW()
{
    static const std::array<const PointKind*, 1> kinds{findKind("W")};
    static const CodeIndex index(kinds);
    return index;
}

Records selected(const Records& reading, const CodeIndex& codes)
{
    // The copy keeps how the reading ended and what it skipped; faults are refilled in step with
    // the records, one for one.
    Records kept = reading;
    kept.records.clear();
    kept.faults.clear();
    for (std::size_t r = 0; r < reading.records.size(); ++r) {
        const int taker = codes.find(reading.records[r][4]);
        if (taker < 0)
            continue;
        kept.records.push_back(reading.records[r]);
        kept.records.back()[4] = takerName(taker);
        kept.faults.push_back(reading.faults[r]);
    }
    return kept;
}

// A bulk other than 0 needs codes, which is then dereferenced.
Records readWithListInput(std::string_view bytes, std::size_t chunk, std::size_t block, std::size_t bulk,
                          const CodeIndex* codes)
{
    WholeFileReading file(bytes, chunk, block);
    ListInputReader& reader = file.reader();
    Records reading;
    std::array<std::string_view, 5> items;
    std::vector<ListInputReader::Taken> bulkRecords(bulk);
    for (;;) {
        if (bulk != 0) {
            const std::size_t taken = reader.nextRecords(bulkRecords, *codes);
            for (std::size_t r = 0; r < taken; ++r) {
                const ListInputReader::Taken& given = bulkRecords[r];
                auto& record = reading.records.emplace_back();
                if (given.joined.empty()) {
                    std::ranges::copy(given.items, record.begin());
                } else {
                    // Items 1-4 one comma apart, and no other comma.
                    std::size_t slot = 0;
                    // "1,20,30,4" fills slots 0 to 3 and ends with slot at 3. A fourth comma stops
                    // the loop with slot at 4, and too few leave it below 3; either way item 4
                    // gets a message that no proper record has.
                    for (char c : given.joined) {
                        if (c != ',')
                            record[slot] += c;
                        else if (++slot == 4)
                            break;
                    }
                    if (slot != 3)
                        record[4] = "joined items not four: " + std::string(given.joined);
                }
                if (record[4].empty())
                    record[4] = takerName(given.taker);
                reading.faults.push_back(Fault{});
            }
            // A full batch may have more behind it, so bulk is asked again. After a short one,
            // next() takes a single step, and then bulk gets another turn.
            if (taken == bulk)
                continue;
        }
        const ListInputReader::Result result = reader.next(items);
        if (result != ListInputReader::Result::Group) {
            if (result == ListInputReader::Result::FormatError)
                reading.end = {reader.problem(), reader.problemLine(), reader.problemItem()};
            reading.skipped = reader.skipped();
            return reading;
        }
        const ListInputReader::ItemFault* fault = reader.contentFault(4);
        // Asked of all kinds, not of codes: a record whose kind merely is not in codes is not
        // reported to the reader as having no kind.
        if (allKinds().find(items[4]) == CodeIndex::kNoKind)
            reader.skipNoKind();
        const int taker = codes ? codes->find(items[4]) : -1;
        if (bulk != 0 && taker < 0)
            continue;
        auto& record = reading.records.emplace_back();
        std::ranges::copy(items, record.begin());
        if (bulk != 0)
            record[4] = takerName(taker);
        reading.faults.push_back(fault ? Fault{fault->problem, fault->line, fault->item} : Fault{});
    }
}

}  // namespace wsadnik::reference

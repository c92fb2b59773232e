#include "parts.h"

#include "decoding.h"
#include "listinput.h"
#include "records.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace wsadnik {

namespace {

PartTuning g_tuning;

constexpr std::uint64_t kToTheEnd = std::numeric_limits<std::uint64_t>::max();
// A line feed is looked for this far; a file of longer lines is left to one
// thread, which takes it in its stride.
constexpr std::uint64_t kLongestLine = 1024 * 1024;

// One part of a file's text: from the first line start at or after begin
// to the first at or after end. Both are a whole number of code units into
// the text. A line start is just past a line feed, or the text's start.
class PartSource final : public ByteSource {
public:
    PartSource(platform::InputFile& file, const FileText& text, std::uint64_t begin,
               std::uint64_t end)
        : m_file(file), m_textStart(text.markSize), m_pos(begin), m_end(end)
    {
        m_unit = text.encoding == TextEncoding::Utf16LE || text.encoding == TextEncoding::Utf16BE ? 2 : 1;
        m_bigEndian = text.encoding == TextEncoding::Utf16BE;
    }

    std::ptrdiff_t read(char* buf, std::size_t size) override
    {
        if (m_done)
            return 0;
        if (!m_started) {
            m_started = true;
            if (m_pos > m_textStart)
                return start(buf, size);
            m_pos = m_textStart;
        }
        const std::ptrdiff_t n = m_file.readAt(m_pos, buf, size);
        if (n <= 0) {
            m_done = n == 0;
            return n;
        }
        return deliver(buf, static_cast<std::size_t>(n));
    }

private:
    // The line that runs over the part's start belongs to the part before.
    // Its end is looked for in small reads, and the part is then read from
    // the next line on: moving a whole buffer down would copy the file once more.
    std::ptrdiff_t start(char* buf, std::size_t size)
    {
        const std::size_t probe = std::min<std::size_t>(size, 4096);
        for (std::uint64_t at = m_pos - m_unit; at < m_pos + kLongestLine;) {
            const std::ptrdiff_t n = m_file.readAt(at, buf, probe);
            if (n < 0)
                return -1;
            const std::size_t got = static_cast<std::size_t>(n);
            const std::size_t feed = findFeed(buf, 0, got);
            if (got < m_unit || (feed == got && got - got % m_unit == 0)) {
                m_done = true;  // the file ends first
                return 0;
            }
            if (feed == got) {
                at += got - got % m_unit;
                continue;
            }
            m_pos = at + feed + m_unit;
            if (m_pos >= m_end) {
                m_done = true;  // the line before filled the whole part
                return 0;
            }
            return read(buf, size);
        }
        return -1;  // a line this long is for one thread
    }

    // buf holds n bytes from m_pos on; cut after the first line feed that
    // ends at or past the end.
    std::ptrdiff_t deliver(char* buf, std::size_t n)
    {
        if (m_end != kToTheEnd && m_pos + n > m_end - m_unit) {
            const std::size_t from = m_end - m_unit > m_pos ? static_cast<std::size_t>(m_end - m_unit - m_pos) : 0;
            const std::size_t feed = findFeed(buf, from, n);
            if (feed != n) {
                n = feed + m_unit;
                m_done = true;
            }
        }
        m_pos += n;
        return static_cast<std::ptrdiff_t>(n);
    }

    // The first line feed in buf[from, n), by whole code units, or n.
    std::size_t findFeed(const char* buf, std::size_t from, std::size_t n) const
    {
        if (m_unit == 1) {
            const void* feed = std::memchr(buf + from, '\n', n - from);
            return feed ? static_cast<std::size_t>(static_cast<const char*>(feed) - buf) : n;
        }
        const char low = m_bigEndian ? '\0' : '\n';
        const char high = m_bigEndian ? '\n' : '\0';
        for (std::size_t i = from; i + 1 < n; i += 2) {
            if (buf[i] == low && buf[i + 1] == high)
                return i;
        }
        return n;
    }

    platform::InputFile& m_file;
    std::uint64_t m_textStart;
    std::uint64_t m_pos;
    std::uint64_t m_end;
    std::size_t m_unit = 1;
    bool m_bigEndian = false;
    bool m_started = false;
    bool m_done = false;
};

// A reading in parts: the reading, and the parts' turns.
struct Run {
    Run(Reading& reading, GuessCheck& check) : reading(reading), check(check) {}

    Reading& reading;
    GuessCheck& check;
    std::uint64_t parts = 0;
    std::size_t partBytes = 0;

    std::atomic<std::uint64_t> nextPart{0};
    std::atomic<bool> stopped{false};
    std::mutex mutex;
    std::condition_variable turn;
    std::uint64_t committed = 0;  // parts written so far, under mutex
    std::uint64_t lines = 0;      // and their line ends and items, under mutex
    std::uint64_t items = 0;
    PartsResult result{PartsResult::Outcome::Done};
};

// One thread's writers, which hold a part's records until its turn.
struct Held {
    PaddedBlock readBuffer{ListInputReader::kDefaultBlock};
    std::vector<std::unique_ptr<BatchWriter>> owned;
    std::vector<BatchWriter*> writers;
    std::vector<std::uint64_t> points;
};

struct PartEnd {
    enum class Kind { Whole, NotWhole, WriteFailed };
    Kind kind = Kind::Whole;
    std::size_t writer = 0;
    // What the part adds to the places of the parts after it; its notes'
    // places are its own.
    std::uint64_t lines = 0;
    std::uint64_t items = 0;
    FileNotes notes;
};

// A whole part's share, in the file's order, under the run's mutex.
void count(Run& run, const PartEnd& part)
{
    run.reading.notes.append(part.notes, run.lines, run.items);
    run.lines += part.lines;
    run.items += part.items;
}

// Converts part k alone into writers, counting into points.
PartEnd convertPart(Run& run, std::uint64_t k, std::span<BatchWriter* const> writers,
                    std::span<std::uint64_t> points, PaddedBlock& readBuffer)
{
    const std::uint64_t begin = run.reading.text.markSize + k * run.partBytes;
    const std::uint64_t end = k + 1 == run.parts ? kToTheEnd : begin + run.partBytes;
    PartSource raw(run.reading.input, run.reading.text, begin, end);
    const std::unique_ptr<ByteSource> decoded = textSource(raw, run.reading.text, run.check);
    ListInputReader reader(decoded ? *decoded : static_cast<ByteSource&>(raw), std::move(readBuffer));
    if (!nulEndsText(run.reading.text))
        reader.takeNulAsControl();
    const RecordsStop stop = convertRecords(reader, run.reading.codes, writers, points);
    readBuffer = reader.giveBackBuffer();
    PartEnd part;
    if (stop.kind == RecordsStop::Kind::WriteFailed) {
        part.kind = PartEnd::Kind::WriteFailed;
        part.writer = stop.writer;
        return part;
    }
    // A Ctrl-Z ends the input: what follows it must not be written.
    const bool whole = stop.kind == RecordsStop::Kind::End && (k + 1 == run.parts || !reader.stoppedAtCtrlZ());
    if (!whole) {
        part.kind = PartEnd::Kind::NotWhole;
        return part;
    }
    part.lines = reader.linesPassed();
    part.items = reader.itemsPassed();
    part.notes = reader.notes();
    return part;
}

void stop(Run& run, PartsResult result)
{
    run.result = result;
    run.stopped = true;
    run.turn.notify_all();
}

void work(Run& run)
{
    Held held;
    for (const PointKind* kind : run.reading.kinds) {
        auto writer = std::make_unique<BatchWriter>(*kind, std::string(), run.reading.caseSuffix);
        // Past this a part is no common file: one thread takes it.
        writer->holdInMemory(4 * run.partBytes + 64 * 1024);
        held.writers.push_back(writer.get());
        held.owned.push_back(std::move(writer));
    }
    held.points.resize(run.reading.kinds.size());
    for (;;) {
        const std::uint64_t k = run.nextPart.fetch_add(1);
        if (k >= run.parts || run.stopped)
            return;
        bool direct = false;
        {
            const std::lock_guard lock(run.mutex);
            direct = run.committed == k;
        }
        if (direct) {
            // Its turn already: no other part is written before this one
            // ends, so its records go straight to the files. A part that
            // proves not whole gives up the files, whatever they hold.
            const PartEnd end = convertPart(run, k, run.reading.writers, run.reading.points, held.readBuffer);
            const std::lock_guard lock(run.mutex);
            if (end.kind == PartEnd::Kind::WriteFailed)
                return stop(run, {PartsResult::Outcome::WriteFailed, end.writer});
            if (end.kind == PartEnd::Kind::NotWhole)
                return stop(run, {PartsResult::Outcome::GaveUp});
            count(run, end);
            ++run.committed;
            run.turn.notify_all();
            continue;
        }
        for (BatchWriter* writer : held.writers)
            writer->clearHeld();
        std::ranges::fill(held.points, 0);
        // A held writer fails only when a part holds too much.
        const PartEnd end = convertPart(run, k, held.writers, held.points, held.readBuffer);
        std::unique_lock lock(run.mutex);
        run.turn.wait(lock, [&] { return run.stopped || run.committed == k; });
        if (run.stopped)
            return;
        if (end.kind != PartEnd::Kind::Whole)
            return stop(run, {PartsResult::Outcome::GaveUp});
        for (std::size_t i = 0; i < held.writers.size(); ++i) {
            if (!run.reading.writers[i]->writeHeld(held.writers[i]->held()))
                return stop(run, {PartsResult::Outcome::WriteFailed, i});
            run.reading.points[i] += held.points[i];
        }
        count(run, end);
        ++run.committed;
        run.turn.notify_all();
    }
}

unsigned threadCount()
{
    if (g_tuning.threads != 0)
        return g_tuning.threads;
    static const unsigned processors = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
    return processors;
}

}  // namespace

void setPartTuning(const PartTuning& tuning) { g_tuning = tuning; }

PartTuning partTuning() { return g_tuning; }

bool worthParts(std::uint64_t fileSize)
{
    return threadCount() > 1 && fileSize >= g_tuning.smallestFile && fileSize > g_tuning.partBytes;
}

PartsResult convertInParts(Reading& reading, GuessCheck& check)
{
    reading.notes = {};
    Run run(reading, check);
    run.partBytes = std::max<std::size_t>(g_tuning.partBytes & ~std::size_t{1}, 2);
    const std::uint64_t size = reading.input.size();
    if (size <= reading.text.markSize)
        return {PartsResult::Outcome::GaveUp};
    run.parts = (size - reading.text.markSize + run.partBytes - 1) / run.partBytes;
    std::ranges::fill(reading.points, 0);

    const unsigned threads = static_cast<unsigned>(std::min<std::uint64_t>(threadCount(), run.parts));
    std::vector<std::thread> helpers;
    for (unsigned i = 1; i < threads; ++i) {
        try {
            helpers.emplace_back(work, std::ref(run));
        } catch (const std::system_error&) {
            break;  // fewer threads do the same work
        }
    }
    work(run);
    for (std::thread& helper : helpers)
        helper.join();
    return run.result;
}

}  // namespace wsadnik

#pragma once

#include "block.h"
#include "bytesource.h"
#include "codeindex.h"
#include "format.h"
#include "notes.h"
#include "scan/record.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace wsadnik {

// Reads a point file (Windows-1250 bytes) as a flat sequence of items and
// hands them out in groups, five to a record. The rules are in
// docs/formats.md.
//
// A fault of the file's structure (a quote left open, text after a closing
// quote, an item too long, the end inside a group, a NUL byte, which no text
// holds) stops the reading. A fault
// of an item's content (";", a control character, a byte that is no
// Windows-1250 character) only marks the item: whether it matters depends on
// whether its record is written, which the run decides.
//
// Items are views into the read buffer where they lie whole in it; only an
// item that a refill would cut is copied aside. So a record costs no copy and
// memory stays flat whatever the file's size.
class ListInputReader {
public:
    enum class Result { Group, End, FormatError, ReadError };

    static constexpr std::size_t kDefaultBlock = 64 * 1024;

    explicit ListInputReader(ByteSource& source, std::size_t blockSize = kDefaultBlock);
    // Reads into buffer, one that an earlier reader gave back: a fresh one
    // costs its pages again.
    ListInputReader(ByteSource& source, PaddedBlock buffer);
    PaddedBlock giveBackBuffer() { return std::move(m_buffer); }

    // Fills every view of items. End when no item is left before the group;
    // an end inside the group is a format error. The views stay valid until
    // the next call.
    Result next(std::span<std::string_view> items);

    // A record of a kind the run writes, as the bulk path gives it: its
    // views lie in the read buffer, whose padding lets a writer copy them in
    // blocks of a fixed size.
    using Taken = scan::Record;

    // Takes, in bulk, the records that need no closer look: each one whole
    // line of five items, quoted or not, blanks around them or not, lying
    // whole in the buffer, with no fault. Gives only those whose kind code
    // the index knows, filling out from the front, and tells how many;
    // stops short of a full out when the next record is for next() (a record
    // over lines, a fault, a refill, the end). The views stay valid until
    // the next call of either.
    std::size_t nextRecords(std::span<Taken> out, const CodeIndex& codes);

    // Where an item's content went wrong: the first such fault of the item.
    struct ItemFault {
        FormatProblem problem = FormatProblem::None;
        std::uint64_t line = 0;
        std::uint64_t item = 0;  // 1-based count of items in the file
    };

    // The first fault of content among the first count items of the group
    // just read; null when they are clean.
    const ItemFault* contentFault(std::size_t count) const
    {
        if (!m_groupFaulty)
            return nullptr;
        for (std::size_t slot = 0; slot < count && slot < kMaxGroup; ++slot) {
            if (m_faults[slot].problem != FormatProblem::None)
                return &m_faults[slot];
        }
        return nullptr;
    }

    // The group just read is a record of no kind: it is counted, and kept
    // when it is the first.
    void skipNoKind();
    const SkippedRecords& skipped() const { return m_notes.skipped; }

    // What the reading noted so far; the line it stands in counts once the
    // input has ended.
    FileNotes notes() const;

    // Text decoded from UTF-16 may hold U+0000 as a character like any
    // control character; elsewhere a NUL byte ends the reading.
    void takeNulAsControl() { m_nulEndsText = false; }

    // Line ends and items passed so far: what a part of a file adds to the
    // places of the parts after it.
    std::uint64_t linesPassed() const { return m_line - 1; }
    std::uint64_t itemsPassed() const { return m_itemCount; }

    // Whether a Ctrl-Z, not the source's end, ended the input.
    bool stoppedAtCtrlZ() const { return m_ctrlZ; }

    // The fault of structure that stopped the reading.
    FormatProblem problem() const { return m_problem; }
    std::uint64_t problemLine() const { return m_problemLine; }
    std::uint64_t problemItem() const { return m_problemItem; }

private:
    static constexpr std::size_t kMaxGroup = 5;

    bool atEnd();
    bool readItem(std::size_t slot);
    bool readPlain(std::size_t slot);
    bool readQuoted(std::size_t slot);
    bool scanItem(std::size_t slot, bool quoted);
    void settleAside(std::size_t slot);
    bool afterItem(int next);
    bool refill();
    int peek();
    void consumeLineEnd(int first);
    void skipBlanks();
    bool fail(FormatProblem problem);
    void noteUtf8Letter(const char* lead);
    void notePair(unsigned char lead, unsigned char next);
    void endLine(const char* end);
    std::string_view lineRest(const char* end) const;
    void keepLineStart();
    bool keep(std::size_t slot, const char* begin, const char* end, bool quoted);
    void noteFault(std::size_t slot, FormatProblem problem);

    ByteSource& m_source;
    PaddedBlock m_buffer;
    const char* m_pos = nullptr;
    const char* m_end = nullptr;
    bool m_eof = false;        // end of file or Ctrl-Z
    bool m_ctrlZ = false;
    bool m_readFailed = false;
    bool m_itemOwed = false;   // a comma promised one more item

    std::span<std::string_view> m_items;
    std::size_t m_filled = 0;  // complete items of the current group
    std::array<std::string, kMaxGroup> m_aside;
    std::array<bool, kMaxGroup> m_isAside{};
    std::size_t m_partialSlot = kMaxGroup;  // item being read across a refill
    std::array<ItemFault, kMaxGroup> m_faults{};
    bool m_groupFaulty = false;
    std::array<std::uint64_t, kMaxGroup> m_itemLines{};  // of the current group's items
    FileNotes m_notes;
    bool m_nulEndsText = true;
    int m_leadAtEnd = -1;  // a lead byte the buffer ended on, for the byte after it

    // The line being read: its items so far, and where it starts, in the
    // buffer or, once a refill moved it out, its start kept aside.
    std::uint64_t m_lineItems = 0;
    const char* m_lineStart = nullptr;
    std::string m_lineKept;

    std::uint64_t m_line = 1;
    std::uint64_t m_itemCount = 0;
    std::uint64_t m_lastItemLine = 1;
    FormatProblem m_problem = FormatProblem::None;
    std::uint64_t m_problemLine = 0;
    std::uint64_t m_problemItem = 0;
};

}  // namespace wsadnik

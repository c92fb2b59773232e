#pragma once

#include "bytesource.h"

#include <atomic>
#include <cstdint>
#include <optional>
#include <string_view>

// What a point file's encoding is: told by its mark or, without one, by its
// whole text, guessed from its start until the reading has seen it all.
namespace wsadnik {

// How a point file is written: as its byte order mark tells or, without
// one, as the whole text shows.
enum class TextEncoding { Windows1250, Utf8, Utf16LE, Utf16BE };

struct FileText {
    TextEncoding encoding = TextEncoding::Windows1250;
    std::size_t markSize = 0;  // bytes of the mark, before the text
    // Without a mark the text is UTF-8 when every byte before its end (or a
    // Ctrl-Z) forms UTF-8 and one at least is above 0x7F, and Windows-1250
    // otherwise: only the whole text tells. Until it has been read whole the
    // encoding is a guess, which the reading checks.
    bool guessed = false;

    bool operator==(const FileText&) const = default;
};

// Whether a NUL byte makes the file no text: everywhere but in text decoded
// from UTF-16, where U+0000 is a character like any control character.
inline bool nulEndsText(const FileText& text)
{
    return text.encoding != TextEncoding::Utf16LE && text.encoding != TextEncoding::Utf16BE;
}

// How much of a file its first look reads: a file no longer is known from
// it at once.
inline constexpr std::size_t kFirstLook = 64 * 1024;

// What a file's first bytes tell (head: its first kFirstLook bytes, or the
// whole of a shorter file, whole then being true).
FileText textOf(std::string_view head, bool whole);

// The encoding to read with once the reading refuted a guess: after
// Windows-1250, UTF-8, still to be checked; after UTF-8, Windows-1250 for
// good, as a byte that breaks UTF-8 proves.
FileText afterRefuted(const FileText& guess);

// Whether unmarked text is UTF-8, taken piece by piece.
class Utf8Check {
public:
    enum class Verdict { Ascii, Utf8, NotUtf8 };

    // Takes the text's next bytes. A Ctrl-Z ends the text: what follows it
    // is no part of it.
    void take(std::string_view bytes);
    // The verdict on the text taken, which ended there.
    Verdict finish();
    // Nothing more can change the verdict: a broken sequence or a Ctrl-Z.
    bool decided() const { return m_broken || m_ended; }
    bool broken() const { return m_broken; }
    bool sawHigh() const { return m_high; }

private:
    int m_need = 0;  // continuation bytes still owed
    unsigned char m_low = 0x80, m_highest = 0xBF;  // the range of the next one
    bool m_broken = false;
    bool m_ended = false;
    bool m_high = false;
};

// What everything reading a guessed text found, on any thread: a guess
// refuted ends every reading of it; a Windows-1250 guess is confirmed by a
// byte that breaks UTF-8, and no reading need look further.
class GuessCheck {
public:
    void refute() { m_state.store(kRefuted, std::memory_order_relaxed); }
    void confirm()
    {
        int open = kOpen;
        m_state.compare_exchange_strong(open, kConfirmed, std::memory_order_relaxed);
    }
    bool refuted() const { return m_state.load(std::memory_order_relaxed) == kRefuted; }
    bool confirmed() const { return m_state.load(std::memory_order_relaxed) == kConfirmed; }

private:
    static constexpr int kOpen = 0, kConfirmed = 1, kRefuted = 2;
    std::atomic<int> m_state{kOpen};
};

// The text of a guessed file settled by reading all of it from raw (just
// past the mark); nothing when reading failed.
std::optional<FileText> settled(ByteSource& raw, const FileText& guess);

// The line of the first byte that breaks UTF-8 in unmarked text read from
// raw from its start, before a Ctrl-Z; 0 when there is none, nothing when
// reading failed.
std::optional<std::uint64_t> firstLineNotUtf8(ByteSource& raw);

}  // namespace wsadnik

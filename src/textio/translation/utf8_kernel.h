// The translation of plain UTF-8 (textio/charsets/plain_utf8.h),
// written once for any width of chunk and built twice, as the translation
// of a span is (translation_kernel.h), whose windows it shares: a window of
// ASCII goes as it does there; in a window with bytes above 127, each
// escape is written and the window's rest stored again behind it, and a
// character's escape is that of its Mac Roman byte and covers all its
// bytes.
#pragma once

#include "textio/charsets/plain_utf8.h"
#include "textio/translation/translation_kernel.h"
#include "textio/translation/utf8_translation.h"

#include <cstddef>
#include <cstdint>

// The entry of utf8_translation_wide.cpp, built for AVX2, which
// utf8_translation.cpp calls where the processor has it.
Utf8Translated translate_utf8_wide(const unsigned char* span, std::size_t size, unsigned char* buffer,
                                   std::size_t byte_limit, std::size_t char_limit, const CharMap& map,
                                   const TwoByteLetters& two, const ThreeByteLetters& three);

// One copy in each file that includes it, by design.
// NOLINTBEGIN(misc-definitions-in-headers)
namespace {  // NOLINT(cert-dcl59-cpp,google-build-namespaces)

constexpr unsigned char kCtrlZ = 0x1A;

// Where a translation of UTF-8 is: the next byte to read and to write, and
// what it counted.
struct Utf8Place {
    const unsigned char* src;
    unsigned char* dst;
    std::size_t line_feeds;
    std::size_t high_bytes;
};

// The tables of the characters above ASCII that the translation reads.
struct Letters {
    const TwoByteLetters& two;
    const ThreeByteLetters& three;
};

// A character the translation writes: one Mac Roman has.
bool in_mac_roman(PlainLetter letter) { return letter.entry != 0 && !is_lacked(letter); }

// Gives back the character written last, for the decoder to read again:
// one of two or three bytes, or ASCII, with the CR dropped before an LF. A
// place goes by value here and below, so that the loops keep theirs in
// registers.
Utf8Place give_back(Utf8Place at, const unsigned char* start, const CharMap& map, const Letters& letters) {
    if (at.src == start) return at;
    if (at.src[-1] >= 0x80) {
        // The byte before a letter's last is its lead, or one that goes on.
        std::size_t size = at.src[-2] >= 0xC0 ? 2 : 3;
        at.src -= size;
        at.dst -= map.encoded[byte_of(plain_character_at(at.src, size, letters.two, letters.three))].size;
        at.high_bytes -= size;
        return at;
    }
    --at.src;
    at.dst -= map.encoded[*at.src].size;
    at.line_feeds -= map.line_feeds[*at.src];
    if (*at.src == kLF && at.src != start && at.src[-1] == kCR) --at.src;
    return at;
}

// A stop before at.src, which is not written: what was written may join a
// byte above 127 that begins no plain character, which a mark may be.
Utf8Place stop_before(Utf8Place at, const unsigned char* start, const unsigned char* end, const CharMap& map,
                      const Letters& letters) {
    if (*at.src >= 0x80 &&
        plain_character_at(at.src, static_cast<std::size_t>(end - at.src), letters.two, letters.three).entry == 0)
        return give_back(at, start, map, letters);
    return at;
}

// Whether a window of ASCII holds a Ctrl-Z, or a CR that no LF follows,
// where the translation stops.
template <typename L>
bool has_stop(const unsigned char* src) {
    typename L::Bytes stops = splat<L>(0);
    for (std::size_t i = 0; i < kWindow; i += L::kWidth) {
        typename L::Bytes chunk = load<L>(src + i);
        typename L::Bytes lone_crs = (chunk == splat<L>(kCR)) & ~(load<L>(src + i + 1) == splat<L>(kLF));
        stops |= lone_crs | (chunk == splat<L>(kCtrlZ));
    }
    return L::movemask(stops) != 0;
}

// Writes a window that holds bytes above 127, or a stop, an escape at a
// time, as walk_escapes does. Moves `at` past the window, or past a
// character that begins in it and ends after it; false where it stopped,
// with `at` at the stop.
template <typename L>
bool walk_letters(Utf8Place& at, std::uint64_t escapes, const unsigned char* end, const CharMap& map,
                  const Letters& letters) {
    const unsigned char* const src = at.src;
    unsigned char* dst = at.dst;
    std::size_t line_feeds = at.line_feeds;
    std::size_t high_bytes = at.high_bytes;
    std::uint64_t dropped = crs_of_line_ends<L>(src);
    std::uint64_t after_dropped = dropped << 1;
    unsigned done = 0;
    bool stopped = false;
    for (std::uint64_t left = escapes & ~dropped; left != 0; left &= left - 1) {
        auto bit = static_cast<unsigned>(__builtin_ctzll(left));
        dst += bit - done - ((after_dropped >> bit) & 1);
        unsigned char c = src[bit];
        if (c < 0x80) {
            // A CR here is one no LF follows.
            if (c == kCtrlZ || c == kCR) {
                stopped = true;
                done = bit;
                break;
            }
            dst += store_encoded<L>(dst, map, c);
            line_feeds += map.line_feeds[c];
            store_window<L>(dst, src + bit + 1);
            done = bit + 1;
            continue;
        }
        PlainLetter letter =
            plain_character_at(src + bit, static_cast<std::size_t>(end - src - bit), letters.two, letters.three);
        if (!in_mac_roman(letter)) {
            stopped = true;
            done = bit;
            break;
        }
        auto size = static_cast<unsigned>(size_of(letter));
        dst += store_encoded<L>(dst, map, byte_of(letter));
        store_window<L>(dst, src + bit + size);
        high_bytes += size;
        done = bit + size;
        // The bytes that go on it, none past the window.
        left &= ~((std::uint64_t{2} | std::uint64_t{4} * (size - 2)) << bit);
    }
    at.line_feeds = line_feeds;
    at.high_bytes = high_bytes;
    if (stopped) {
        at.src = src + done;
        at.dst = dst;
        return false;
    }
    // A CR that ends the window goes with the LF that begins the next.
    unsigned next = done > kWindow ? done : static_cast<unsigned>(kWindow);
    at.src = src + next;
    at.dst = dst + (next - done) - (dropped >> (kWindow - 1));
    return true;
}

// Translates whole windows from at.src while a window and two bytes are
// left before `end`, for a character that begins in a window's last byte,
// and the limits are not reached; false where it stopped before what it
// does not write.
template <typename L>
bool translate_utf8_windows(Utf8Place& at, const unsigned char* end, const unsigned char* buffer,
                            std::size_t byte_limit, std::size_t char_limit, const CharMap& map,
                            const Letters& letters) {
    const LiteralTest<L> literal_test = literal_test_of<L>(map);
    while (end - at.src >= static_cast<std::ptrdiff_t>(kWindow + 2) &&
           !limits_reached<true>(static_cast<std::size_t>(at.dst - buffer), at.line_feeds, byte_limit, char_limit)) {
        std::uint64_t escapes = 0;
        std::uint64_t high = 0;
        for (std::size_t i = 0; i < kWindow; i += L::kWidth) {
            typename L::Bytes chunk = load<L>(at.src + i);
            escapes |= escape_bits<L>(literal_test, chunk) << i;
            high |= L::movemask(chunk) << i;
            store<L>(at.dst + i, chunk);
        }
        if (escapes == 0) {
            at.src += kWindow;
            at.dst += kWindow;
        } else if (high == 0 && !has_stop<L>(at.src)) {
            // Stored and tested again, where the translation of a span
            // begins a window.
            at.dst = copy_window<L, true>(at.src, at.dst, map, literal_test, at.line_feeds);
            at.src += kWindow;
        } else if (!walk_letters<L>(at, escapes, end, map, letters)) {
            return false;
        }
    }
    return true;
}

// Translates what is left, less than a window and two bytes, a character
// at a time; false where it stopped before what it does not write.
template <typename L>
bool translate_utf8_tail(Utf8Place& at, const unsigned char* end, const unsigned char* buffer, std::size_t byte_limit,
                         std::size_t char_limit, const CharMap& map, const Letters& letters) {
    while (at.src != end &&
           !limits_reached<true>(static_cast<std::size_t>(at.dst - buffer), at.line_feeds, byte_limit, char_limit)) {
        unsigned char c = *at.src;
        unsigned size = 1;
        if (c >= 0x80) {
            PlainLetter letter =
                plain_character_at(at.src, static_cast<std::size_t>(end - at.src), letters.two, letters.three);
            if (!in_mac_roman(letter)) return false;
            c = byte_of(letter);
            size = static_cast<unsigned>(size_of(letter));
            at.high_bytes += size;
        } else if (c == kCtrlZ) {
            return false;
        } else if (c == kCR) {
            // The byte after the span is never an LF: a CR that ends it is
            // alone.
            if (at.src[1] != kLF) return false;
            c = kLF;
            size = 2;
        }
        at.dst += store_encoded<L>(at.dst, map, c);
        at.line_feeds += map.line_feeds[c];
        at.src += size;
    }
    return true;
}

template <typename L>
Utf8Translated translate_utf8_span(const unsigned char* span, std::size_t size, unsigned char* buffer,
                                   std::size_t byte_limit, std::size_t char_limit, const CharMap& map,
                                   const TwoByteLetters& two, const ThreeByteLetters& three) {
    static_assert(kWindow % L::kWidth == 0, "a window is whole chunks");
    const unsigned char* const end = span + size;
    const Letters letters{two, three};
    Utf8Place at{span, buffer, 0, 0};
    if (!translate_utf8_windows<L>(at, end, buffer, byte_limit, char_limit, map, letters) ||
        !translate_utf8_tail<L>(at, end, buffer, byte_limit, char_limit, map, letters)) {
        at = stop_before(at, span, end, map, letters);
    } else if (at.src != end) {
        // The limits were reached: not between a CR and its LF, nor before
        // what may join the character before.
        if (at.src != span && at.src[-1] == kCR) {
            --at.src;
        } else {
            at = stop_before(at, span, end, map, letters);
        }
    }
    return Utf8Translated{static_cast<std::size_t>(at.src - span), static_cast<std::size_t>(at.dst - buffer),
                          at.line_feeds, at.high_bytes};
}

}  // namespace
// NOLINTEND(misc-definitions-in-headers)

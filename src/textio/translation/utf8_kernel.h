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
    std::uint64_t lone_crs = 0;
    typename L::Bytes ctrl_zs = splat<L>(0);
    for (std::size_t i = 0; i < kWindow; i += L::kWidth) {
        typename L::Bytes chunk = load<L>(src + i);
        // As masks of bits: a negated vector comparison costs GCC a blend.
        lone_crs |= (L::movemask(chunk == splat<L>(kCR)) & ~L::movemask(load<L>(src + i + 1) == splat<L>(kLF))) << i;
        ctrl_zs |= chunk == splat<L>(kCtrlZ);
    }
    return (lone_crs | L::movemask(ctrl_zs)) != 0;
}

// A window with letters as masks of 64 bits: the CRs that an LF follows,
// the byte after the window too; the LFs; and the bytes whose second bit
// is set, which among those above 127 are the leads 11xxxxxx, not the
// bytes 10xxxxxx that go on them.
struct LetterMasks {
    std::uint64_t dropped;
    std::uint64_t lfs;
    std::uint64_t second_bits;
};

template <typename L>
LetterMasks letter_masks(const unsigned char* src) {
    std::uint64_t crs = 0;
    LetterMasks masks{0, 0, 0};
    for (std::size_t i = 0; i < kWindow; i += L::kWidth) {
        typename L::Bytes chunk = load<L>(src + i);
        crs |= L::movemask(chunk == splat<L>(kCR)) << i;
        masks.lfs |= L::movemask(chunk == splat<L>(kLF)) << i;
        masks.second_bits |= L::movemask(chunk + chunk) << i;
    }
    masks.dropped = crs & ((masks.lfs >> 1) | (std::uint64_t{src[kWindow] == kLF} << (kWindow - 1)));
    return masks;
}

// A window's escapes and its bytes above 127, as masks of 64 bits.
struct WindowBits {
    std::uint64_t escapes;
    std::uint64_t high;
};

// Writes a window that holds bytes above 127, or a stop, an escape at a
// time, as walk_escapes does. Moves `at` past the window, or past a
// character that begins in it and ends after it; false where it stopped,
// with `at` at the stop. ASCII and the letters of two bytes that Mac Roman
// has take one path, one table's byte each, with no branch between them:
// which comes next follows the text, and no branch foresees it. From
// anything else on, a character of three bytes, a NUL or a stop, the rest
// goes a character at a time.
template <typename L>
bool walk_letters(Utf8Place& at, WindowBits bits, const unsigned char* end, const CharMap& map,
                  const Letters& letters) {
    const unsigned char* const src = at.src;
    unsigned char* dst = at.dst;
    const LetterMasks masks = letter_masks<L>(src);
    std::uint64_t after_dropped = masks.dropped << 1;
    std::uint64_t leads = bits.high & masks.second_bits;
    std::uint64_t goes_on = bits.high & ~masks.second_bits;
    // The byte after a lead is taken with it, and is no escape of its own:
    // so the loop runs once for each character, as often as the text
    // foresees.
    std::uint64_t left = bits.escapes & ~masks.dropped & ~(leads << 1);
    unsigned done = 0;
    bool stopped = false;
    // The one path, where the byte after each lead goes on it, as
    // mac_roman_at asks. A lead in the window's last byte is left to the
    // loop after it.
    if ((leads << 1 & ~goes_on) == 0 && leads >> (kWindow - 1) == 0) {
        // Read here, not through `letters` in the loop, which the stores
        // may alias.
        const TwoByteLetters& two = letters.two;
        for (; left != 0; left &= left - 1) {
            auto bit = static_cast<unsigned>(__builtin_ctzll(left));
            unsigned char c = mac_roman_at(src + bit, two);
            if (c == 0) break;
            dst += bit - done - ((after_dropped >> bit) & 1);
            dst += store_encoded<L>(dst, map, c);
            done = bit + 1 + (src[bit] >> 7);
            store_window<L>(dst, src + done);
        }
    }
    for (; left != 0; left &= left - 1) {
        auto bit = static_cast<unsigned>(__builtin_ctzll(left));
        dst += bit - done - ((after_dropped >> bit) & 1);
        unsigned char c = src[bit];
        unsigned size = 1;
        if (c < 0x80) {
            // A CR here is one no LF follows.
            if (c == kCtrlZ || c == kCR) {
                stopped = true;
                done = bit;
                break;
            }
        } else {
            PlainLetter letter =
                plain_character_at(src + bit, static_cast<std::size_t>(end - src - bit), letters.two, letters.three);
            if (!in_mac_roman(letter)) {
                stopped = true;
                done = bit;
                break;
            }
            c = byte_of(letter);
            size = static_cast<unsigned>(size_of(letter));
            // The third byte of a character of three, where it is in the
            // window; the second is no escape already.
            left &= ~((std::uint64_t{4} * (size - 2)) << bit);
        }
        dst += store_encoded<L>(dst, map, c);
        done = bit + size;
        store_window<L>(dst, src + done);
    }
    if (stopped) {
        // The line ends and the bytes above 127 before the stop.
        std::uint64_t taken = (std::uint64_t{1} << done) - 1;
        at.line_feeds += L::popcount(masks.lfs & taken);
        at.high_bytes += L::popcount(bits.high & taken);
        at.src = src + done;
        at.dst = dst;
        return false;
    }
    // Past the window too, where a character that begins in it ends after
    // it. A CR that ends the window goes with the LF that begins the next.
    unsigned next = done > kWindow ? done : static_cast<unsigned>(kWindow);
    at.line_feeds += L::popcount(masks.lfs);
    at.high_bytes += L::popcount(bits.high) + (next - kWindow);
    at.src = src + next;
    at.dst = dst + (next - done) - (masks.dropped >> (kWindow - 1));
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
        WindowBits bits{0, 0};
        for (std::size_t i = 0; i < kWindow; i += L::kWidth) {
            typename L::Bytes chunk = load<L>(at.src + i);
            bits.escapes |= escape_bits<L>(literal_test, chunk) << i;
            bits.high |= L::movemask(chunk) << i;
            store<L>(at.dst + i, chunk);
        }
        if (bits.escapes == 0) {
            at.src += kWindow;
            at.dst += kWindow;
        } else if (bits.high == 0 && !has_stop<L>(at.src)) {
            at.dst = write_escapes<L, true>(at.src, at.dst, bits.escapes, map, at.line_feeds);
            at.src += kWindow;
        } else if (!walk_letters<L>(at, bits, end, map, letters)) {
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

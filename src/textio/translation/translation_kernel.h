// The translation of a span, written once for any width of chunk and built
// twice: translation.cpp builds it with 16-byte chunks (SSE2 on x86, the
// portable movemask elsewhere), translation_wide.cpp with 32-byte chunks
// for processors that have AVX2. Everything here is in an unnamed
// namespace, so that each build has its own copy, compiled for its own
// instructions, and the linker can never hand one build's code to the
// other; nothing from a library is instantiated here for the same reason.
//
// A Lanes type (lanes.h) gives: kWidth; the vector types Bytes and Signed;
// movemask, the top bit of each byte of a mask as bits; and popcount.
#pragma once

#include "textio/translation/char_map.h"
#include "textio/translation/contract.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

// The entry of translation_wide.cpp, built for AVX2, which translation.cpp
// calls where the processor has it.
Translated translate_wide(const unsigned char* span, std::size_t size, unsigned char* buffer, std::size_t byte_limit,
                          std::size_t char_limit, const CharMap& map);

// One copy in each file that includes it, by design.
// NOLINTBEGIN(misc-definitions-in-headers)
namespace {  // NOLINT(cert-dcl59-cpp,google-build-namespaces)

static_assert(kWindow == 64, "a window's bytes are the 64 bits of a mask");

constexpr unsigned char kCR = 0x0D;
constexpr unsigned char kLF = 0x0A;
// The most bytes a window is written as.
constexpr std::size_t kWindowBytes = kWindow * kMostEncodedBytes;

template <typename L>
typename L::Bytes load(const unsigned char* bytes) {
    typename L::Bytes chunk;
    std::memcpy(&chunk, bytes, sizeof chunk);
    return chunk;
}

template <typename L>
void store(unsigned char* bytes, typename L::Bytes chunk) {
    std::memcpy(bytes, &chunk, sizeof chunk);
}

template <typename L>
typename L::Bytes splat(unsigned char byte) {
    typename L::Bytes chunk;
    std::memset(&chunk, byte, sizeof chunk);
    return chunk;
}

// The test for the bytes of a chunk that are not literal. The range test is
// one subtraction and one signed comparison: shifted by 128 - first, the
// literal range starts at the lowest signed byte.
template <typename L>
struct LiteralTest {
    typename L::Bytes shift;
    typename L::Signed highest;
    typename L::Bytes escaped_in_range;
};

template <typename L>
LiteralTest<L> literal_test_of(const CharMap& map) {
    auto highest = static_cast<unsigned char>(map.literal_last - map.literal_first - 128);
    return LiteralTest<L>{splat<L>(static_cast<unsigned char>(map.literal_first - 128)),
                          reinterpret_cast<typename L::Signed>(splat<L>(highest)), splat<L>(map.escaped_in_range)};
}

template <typename L>
std::uint64_t escape_bits(const LiteralTest<L>& test, typename L::Bytes chunk) {
    auto outside = reinterpret_cast<typename L::Signed>(chunk - test.shift) > test.highest;
    return L::movemask(outside | (chunk == test.escaped_in_range));
}

// Stores the bytes character `c` is written as at `dst`, with one move of
// eight bytes; returns how many they are.
template <typename L>
std::size_t store_encoded(unsigned char* dst, const CharMap& map, unsigned char c) {
    static_assert(sizeof(CharMap::Encoded) == 8, "a character is stored with one move of eight bytes");
    constexpr bool kLittleEndian = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;
    std::uint64_t word;
    std::memcpy(&word, &map.encoded[c], sizeof word);
    std::memcpy(dst, &word, sizeof word);
    return kLittleEndian ? word >> 56 : word & 0xFF;
}

// Whether the character at `src` is the CR of a CR LF, which is written as
// part of the line end. The byte after a span is never an LF, so src[1] may
// be read at its last character.
template <typename L>
unsigned joins_line_feed(const unsigned char* src) {
    return static_cast<unsigned>(src[0] == kCR) & static_cast<unsigned>(src[1] == kLF);
}

// Stores a window's bytes from `src` on at `dst`.
template <typename L>
void store_window(unsigned char* dst, const unsigned char* src) {
    for (std::size_t i = 0; i < kWindow; i += L::kWidth) store<L>(dst + i, load<L>(src + i));
}

template <typename L>
bool has_cr(const unsigned char* src) {
    auto crs = load<L>(src) == splat<L>(kCR);
    for (std::size_t i = L::kWidth; i < kWindow; i += L::kWidth) crs |= load<L>(src + i) == splat<L>(kCR);
    return L::movemask(crs) != 0;
}

// The CRs of a window that an LF follows, the byte after the window too, as
// a mask of 64 bits.
template <typename L>
std::uint64_t crs_of_line_ends(const unsigned char* src) {
    std::uint64_t crs = 0;
    std::uint64_t lfs = 0;
    for (std::size_t i = 0; i < kWindow; i += L::kWidth) {
        typename L::Bytes chunk = load<L>(src + i);
        crs |= L::movemask(chunk == splat<L>(kCR)) << i;
        lfs |= L::movemask(chunk == splat<L>(kLF)) << i;
    }
    return crs & ((lfs >> 1) | (std::uint64_t{src[kWindow] == kLF} << (kWindow - 1)));
}

// How the CR of each CR LF is found among characters that go through the
// table: each CR looks at the byte after it, which is cheapest for a few
// characters; or, for many, a mask says, or there is no CR.
enum class CrLf { None, LookAfter, Masked };

// Stores the replacements of [from, to) at `dst`, each with one move and no
// branch, and drops the CR of each CR LF; returns the end. For Masked, the
// bits of `dropped` mark those CRs from `from` on. The CRs put before LFs
// are counted in `line_feeds` when the output is counted in characters.
template <typename L, bool kCountsChars, CrLf kCrLf>
unsigned char* store_replacements(const unsigned char* from, const unsigned char* to, std::uint64_t dropped,
                                  unsigned char* dst, const CharMap& map, std::size_t& line_feeds) {
    for (; from != to; ++from, dropped >>= 1) {
        std::size_t size = store_encoded<L>(dst, map, *from);
        // All ones, unless the character is dropped.
        std::size_t keep = ~std::size_t{0};
        if (kCrLf == CrLf::LookAfter) keep = std::size_t{joins_line_feed<L>(from)} - 1;
        if (kCrLf == CrLf::Masked) keep = (dropped & 1) - 1;
        dst += size & keep;
        if (kCountsChars) line_feeds += map.line_feeds[*from] & keep;
    }
    return dst;
}

// Where escapes are this many or fewer, each costs the same wherever it
// stands: the window's rest is stored again behind each replacement, so the
// literal characters before the next escape are already in place. Where
// they are denser, the characters from the first escape to the last all go
// through the table, which costs less per character.
constexpr unsigned kMostEscapesWalked = 12;
// Escapes that lie within this many bytes of each other go through the
// table, each CR looking at the byte after it.
constexpr unsigned kLookAfterSpan = 16;

// Writes a window at `dst`, where it has been stored whole, an escape at a
// time; returns the end. The CR of each CR LF is taken out of the escapes
// first: it was stored with the literal characters before its LF, whose
// replacement is then stored over it. Nothing but the escapes' own mask is
// carried from one escape to the next.
template <typename L, bool kCountsChars>
unsigned char* walk_escapes(const unsigned char* src, unsigned char* dst, std::uint64_t escapes, const CharMap& map,
                            std::size_t& line_feeds) {
    std::uint64_t dropped = crs_of_line_ends<L>(src);
    std::uint64_t after_dropped = dropped << 1;
    unsigned at = 0;
    for (std::uint64_t left = escapes & ~dropped; left != 0; left &= left - 1) {
        auto bit = static_cast<unsigned>(__builtin_ctzll(left));
        dst += bit - at - ((after_dropped >> bit) & 1);
        dst += store_encoded<L>(dst, map, src[bit]);
        if (kCountsChars) line_feeds += map.line_feeds[src[bit]];
        store_window<L>(dst, src + bit + 1);
        at = bit + 1;
    }
    // A CR that ends the window goes with the LF that begins the next.
    return dst + (kWindow - at) - (dropped >> (kWindow - 1));
}

// Writes the escapes of a window stored whole at `dst`; returns the end.
template <typename L, bool kCountsChars>
unsigned char* write_escapes(const unsigned char* src, unsigned char* dst, std::uint64_t escapes, const CharMap& map,
                             std::size_t& line_feeds) {
    // Most windows of prose hold a line end, so this branch is well
    // predicted either way.
    if (escapes == 0) return dst + kWindow;
    // The window is stored as it is: its literal start stays.
    auto first = static_cast<unsigned>(__builtin_ctzll(escapes));
    auto last = 63 - static_cast<unsigned>(__builtin_clzll(escapes));
    const unsigned char* from = src + first;
    const unsigned char* to = src + last + 1;
    dst += first;
    if (last == first + 1 && joins_line_feed<L>(from)) {
        // A line end alone, as most windows of prose hold: its LF.
        dst += store_encoded<L>(dst, map, from[1]);
        if (kCountsChars) line_feeds += map.line_feeds[from[1]];
    } else if (last == first) {
        // One escape: a CR of a CR LF whose LF begins the next window goes.
        std::size_t keep = std::size_t{joins_line_feed<L>(from)} - 1;
        dst += store_encoded<L>(dst, map, *from) & keep;
        if (kCountsChars) line_feeds += map.line_feeds[*from] & keep;
    } else if (last - first < kLookAfterSpan) {
        dst = store_replacements<L, kCountsChars, CrLf::LookAfter>(from, to, 0, dst, map, line_feeds);
    } else if (L::popcount(escapes) <= kMostEscapesWalked) {
        return walk_escapes<L, kCountsChars>(src, dst - first, escapes, map, line_feeds);
    } else if (has_cr<L>(src)) {
        std::uint64_t dropped = crs_of_line_ends<L>(src) >> first;
        dst = store_replacements<L, kCountsChars, CrLf::Masked>(from, to, dropped, dst, map, line_feeds);
    } else {
        dst = store_replacements<L, kCountsChars, CrLf::None>(from, to, 0, dst, map, line_feeds);
    }
    store_window<L>(dst, to);
    return dst + (kWindow - 1 - last);
}

// Writes one window of characters at `dst`; returns the end.
template <typename L, bool kCountsChars>
unsigned char* copy_window(const unsigned char* src, unsigned char* dst, const CharMap& map,
                           const LiteralTest<L>& literal_test, std::size_t& line_feeds) {
    std::uint64_t escapes = 0;
    for (std::size_t i = 0; i < kWindow; i += L::kWidth) {
        typename L::Bytes chunk = load<L>(src + i);
        escapes |= escape_bits<L>(literal_test, chunk) << i;
        store<L>(dst + i, chunk);
    }
    return write_escapes<L, kCountsChars>(src, dst, escapes, map, line_feeds);
}

constexpr std::size_t smaller(std::size_t a, std::size_t b) { return a < b ? a : b; }

// Whether more than `char_limit` characters are written, where they are
// counted; and whether either limit is reached.
template <bool kCountsChars>
bool chars_over(std::size_t written, std::size_t line_feeds, std::size_t char_limit) {
    return kCountsChars && written - line_feeds > char_limit;
}
template <bool kCountsChars>
bool limits_reached(std::size_t written, std::size_t line_feeds, std::size_t byte_limit, std::size_t char_limit) {
    return written >= byte_limit || chars_over<kCountsChars>(written, line_feeds, char_limit);
}

// Translates whole windows from `src`, while at least a window is left
// before `end` and the limits are not reached; returns where it stopped.
// A batch takes as many windows as surely stay under the byte limit, plus
// one; characters, where counted, are checked after each window.
template <typename L, bool kCountsChars>
const unsigned char* translate_windows(const unsigned char* src, const unsigned char* end, unsigned char*& dst,
                                       const unsigned char* const start, std::size_t byte_limit, std::size_t char_limit,
                                       std::size_t& line_feeds, const CharMap& map) {
    const LiteralTest<L> literal_test = literal_test_of<L>(map);
    while (end - src >= static_cast<std::ptrdiff_t>(kWindow)) {
        auto written = static_cast<std::size_t>(dst - start);
        if (limits_reached<kCountsChars>(written, line_feeds, byte_limit, char_limit)) break;
        std::size_t windows =
            smaller(static_cast<std::size_t>(end - src) / kWindow, (byte_limit - written) / kWindowBytes + 1);
        for (const unsigned char* const stop = src + windows * kWindow; src != stop;) {
            dst = copy_window<L, kCountsChars>(src, dst, map, literal_test, line_feeds);
            src += kWindow;
            if (chars_over<kCountsChars>(static_cast<std::size_t>(dst - start), line_feeds, char_limit)) break;
        }
    }
    return src;
}

// Translates the characters of a span's end, fewer than a window, one at a
// time; returns where it stopped.
template <typename L, bool kCountsChars>
const unsigned char* translate_tail(const unsigned char* src, const unsigned char* end, unsigned char*& dst,
                                    const unsigned char* const start, std::size_t byte_limit, std::size_t char_limit,
                                    std::size_t& line_feeds, const CharMap& map) {
    for (; src != end; ++src) {
        if (limits_reached<kCountsChars>(static_cast<std::size_t>(dst - start), line_feeds, byte_limit, char_limit)) {
            break;
        }
        if (joins_line_feed<L>(src) != 0) continue;
        dst += store_encoded<L>(dst, map, *src);
        if (kCountsChars) line_feeds += map.line_feeds[*src];
    }
    return src;
}

template <typename L, bool kCountsChars>
Translated translate_counting(const unsigned char* span, std::size_t size, unsigned char* buffer,
                              std::size_t byte_limit, std::size_t char_limit, const CharMap& map) {
    const unsigned char* const end = span + size;
    unsigned char* dst = buffer;
    std::size_t line_feeds = 0;
    const unsigned char* src =
        translate_windows<L, kCountsChars>(span, end, dst, buffer, byte_limit, char_limit, line_feeds, map);
    if (end - src < static_cast<std::ptrdiff_t>(kWindow)) {
        src = translate_tail<L, kCountsChars>(src, end, dst, buffer, byte_limit, char_limit, line_feeds, map);
    }
    auto bytes = static_cast<std::size_t>(dst - buffer);
    return Translated{static_cast<std::size_t>(src - span), bytes, kCountsChars ? bytes - line_feeds : 0};
}

template <typename L>
Translated translate_span(const unsigned char* span, std::size_t size, unsigned char* buffer, std::size_t byte_limit,
                          std::size_t char_limit, const CharMap& map) {
    static_assert(kWindow % L::kWidth == 0, "a window is whole chunks");
    return char_limit == kUncounted ? translate_counting<L, false>(span, size, buffer, byte_limit, char_limit, map)
                                    : translate_counting<L, true>(span, size, buffer, byte_limit, char_limit, map);
}

}  // namespace
// NOLINTEND(misc-definitions-in-headers)

#include "textio/translation.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr unsigned char kCR = 0x0D;
constexpr unsigned char kLF = 0x0A;

constexpr std::size_t kWindowChunks = kWindow / kChunkSize;
// The most bytes a window is written as.
constexpr std::size_t kWindowBytes = kWindow * kMostEncodedBytes;

// The test for the bytes of a chunk that are not literal. The range test is
// one subtraction and one signed comparison: shifted by 128 - first, the
// literal range starts at the lowest signed byte.
struct LiteralTest {
    Chunk shift;
    SignedChunk highest;
    Chunk escaped_in_range;
};

Chunk splat(unsigned char byte) {
    Chunk chunk;
    std::memset(&chunk, byte, sizeof chunk);
    return chunk;
}

LiteralTest literal_test_of(const CharMap& map) {
    auto highest = static_cast<unsigned char>(map.literal_last - map.literal_first - 128);
    return LiteralTest{splat(static_cast<unsigned char>(map.literal_first - 128)),
                       reinterpret_cast<SignedChunk>(splat(highest)), splat(map.escaped_in_range)};
}

auto escape_mask(const LiteralTest& test, Chunk chunk) {
    auto outside = reinterpret_cast<SignedChunk>(chunk - test.shift) > test.highest;
    return outside | (chunk == test.escaped_in_range);
}

// Stores the bytes character `c` is written as at `dst`, with one move of
// eight bytes; returns how many they are.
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
bool joins_line_feed(const unsigned char* src) { return (src[0] == kCR) & (src[1] == kLF); }

// Stores a window's bytes from `src` on at `dst`.
void store_window(unsigned char* dst, const unsigned char* src) {
    for (std::size_t i = 0; i < kWindowChunks; ++i) store_chunk(dst + i * kChunkSize, load_chunk(src + i * kChunkSize));
}

bool has_cr(const unsigned char* src) {
    return any_set((load_chunk(src) == kCR) | (load_chunk(src + kChunkSize) == kCR) |
                   (load_chunk(src + 2 * kChunkSize) == kCR) | (load_chunk(src + 3 * kChunkSize) == kCR));
}

// The CRs of a window that an LF follows, the byte after the window too, as
// a mask of 64 bits.
std::uint64_t crs_of_line_ends(const unsigned char* src) {
    std::uint64_t crs = 0;
    std::uint64_t lfs = 0;
    for (std::size_t i = 0; i < kWindowChunks; ++i) {
        Chunk chunk = load_chunk(src + i * kChunkSize);
        crs |= std::uint64_t{movemask(chunk == kCR)} << (i * kChunkSize);
        lfs |= std::uint64_t{movemask(chunk == kLF)} << (i * kChunkSize);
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
template <bool kCountsChars, CrLf kCrLf>
unsigned char* store_replacements(const unsigned char* from, const unsigned char* to, std::uint64_t dropped,
                                  unsigned char* dst, const CharMap& map, std::size_t& line_feeds) {
    for (; from != to; ++from, dropped >>= 1) {
        std::size_t size = store_encoded(dst, map, *from);
        // All ones, unless the character is dropped.
        std::size_t keep = ~std::size_t{0};
        if (kCrLf == CrLf::LookAfter) keep = std::size_t{joins_line_feed(from)} - 1;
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

// Writes a window at `dst`, where it has been stored whole, an escape at a
// time; returns the end. The CR of each CR LF is taken out of the escapes
// first: it was stored with the literal characters before its LF, which is
// then stored over it.
template <bool kCountsChars>
unsigned char* walk_escapes(const unsigned char* src, unsigned char* dst, std::uint64_t escapes, const CharMap& map,
                            std::size_t& line_feeds) {
    std::uint64_t dropped = crs_of_line_ends(src);
    std::uint64_t after_dropped = dropped << 1;
    unsigned at = 0;
    for (std::uint64_t left = escapes & ~dropped; left != 0; left &= left - 1) {
        unsigned bit = lowest_bit(left);
        dst += bit - at - ((after_dropped >> bit) & 1);
        dst += store_encoded(dst, map, src[bit]);
        if (kCountsChars) line_feeds += map.line_feeds[src[bit]];
        store_window(dst, src + bit + 1);
        at = bit + 1;
    }
    // A CR that ends the window goes with the LF that begins the next.
    return dst + (kWindow - at) - (dropped >> (kWindow - 1));
}

// Writes one window of characters at `dst`; returns the end. Most windows
// of prose hold a line end, so the branch between literal windows and the
// others is well predicted.
template <bool kCountsChars>
unsigned char* copy_window(const unsigned char* src, unsigned char* dst, const CharMap& map,
                           const LiteralTest& literal_test, std::size_t& line_feeds) {
    std::uint64_t escapes = 0;
    for (std::size_t i = 0; i < kWindowChunks; ++i) {
        Chunk chunk = load_chunk(src + i * kChunkSize);
        escapes |= std::uint64_t{movemask(escape_mask(literal_test, chunk))} << (i * kChunkSize);
        store_chunk(dst + i * kChunkSize, chunk);
    }
    if (escapes == 0) return dst + kWindow;
    // The window is stored as it is: its literal start stays.
    unsigned first = lowest_bit(escapes);
    unsigned last = highest_bit(escapes);
    const unsigned char* from = src + first;
    const unsigned char* to = src + last + 1;
    dst += first;
    if (last == first + 1 && joins_line_feed(from)) {
        // A line end alone, as most windows of prose hold: its LF.
        dst += store_encoded(dst, map, from[1]);
        if (kCountsChars) line_feeds += map.line_feeds[from[1]];
    } else if (last == first) {
        // One escape: a CR of a CR LF whose LF begins the next window goes.
        std::size_t keep = std::size_t{joins_line_feed(from)} - 1;
        dst += store_encoded(dst, map, *from) & keep;
        if (kCountsChars) line_feeds += map.line_feeds[*from] & keep;
    } else if (last - first < kChunkSize) {
        dst = store_replacements<kCountsChars, CrLf::LookAfter>(from, to, 0, dst, map, line_feeds);
    } else if (popcount64(escapes) <= kMostEscapesWalked) {
        return walk_escapes<kCountsChars>(src, dst - first, escapes, map, line_feeds);
    } else if (has_cr(src)) {
        std::uint64_t dropped = crs_of_line_ends(src) >> first;
        dst = store_replacements<kCountsChars, CrLf::Masked>(from, to, dropped, dst, map, line_feeds);
    } else {
        dst = store_replacements<kCountsChars, CrLf::None>(from, to, 0, dst, map, line_feeds);
    }
    store_window(dst, to);
    return dst + (kWindow - 1 - last);
}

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
template <bool kCountsChars>
const unsigned char* translate_windows(const unsigned char* src, const unsigned char* end, unsigned char*& dst,
                                       const unsigned char* const start, std::size_t byte_limit, std::size_t char_limit,
                                       std::size_t& line_feeds, const CharMap& map, const LiteralTest& literal_test) {
    while (end - src >= static_cast<std::ptrdiff_t>(kWindow)) {
        std::size_t written = static_cast<std::size_t>(dst - start);
        if (limits_reached<kCountsChars>(written, line_feeds, byte_limit, char_limit)) break;
        std::size_t windows =
            std::min(static_cast<std::size_t>(end - src) / kWindow, (byte_limit - written) / kWindowBytes + 1);
        for (const unsigned char* const stop = src + windows * kWindow; src != stop;) {
            dst = copy_window<kCountsChars>(src, dst, map, literal_test, line_feeds);
            src += kWindow;
            if (chars_over<kCountsChars>(static_cast<std::size_t>(dst - start), line_feeds, char_limit)) break;
        }
    }
    return src;
}

// Translates the characters of a span's end, fewer than a window, one at a
// time; returns where it stopped.
template <bool kCountsChars>
const unsigned char* translate_tail(const unsigned char* src, const unsigned char* end, unsigned char*& dst,
                                    const unsigned char* const start, std::size_t byte_limit, std::size_t char_limit,
                                    std::size_t& line_feeds, const CharMap& map) {
    for (; src != end; ++src) {
        if (limits_reached<kCountsChars>(static_cast<std::size_t>(dst - start), line_feeds, byte_limit, char_limit)) {
            break;
        }
        if (joins_line_feed(src)) continue;
        dst += store_encoded(dst, map, *src);
        if (kCountsChars) line_feeds += map.line_feeds[*src];
    }
    return src;
}

template <bool kCountsChars>
Translated translate_counting(const unsigned char* span, std::size_t size, unsigned char* buffer,
                              std::size_t byte_limit, std::size_t char_limit, const CharMap& map) {
    const LiteralTest literal_test = literal_test_of(map);
    const unsigned char* const end = span + size;
    unsigned char* dst = buffer;
    std::size_t line_feeds = 0;
    const unsigned char* src =
        translate_windows<kCountsChars>(span, end, dst, buffer, byte_limit, char_limit, line_feeds, map, literal_test);
    if (end - src < static_cast<std::ptrdiff_t>(kWindow)) {
        src = translate_tail<kCountsChars>(src, end, dst, buffer, byte_limit, char_limit, line_feeds, map);
    }
    auto bytes = static_cast<std::size_t>(dst - buffer);
    return Translated{static_cast<std::size_t>(src - span), bytes, kCountsChars ? bytes - line_feeds : 0};
}

}  // namespace

Translated translate(const unsigned char* span, std::size_t size, unsigned char* buffer, std::size_t byte_limit,
                     std::size_t char_limit, const CharMap& map) {
    return char_limit == kUncounted ? translate_counting<false>(span, size, buffer, byte_limit, char_limit, map)
                                    : translate_counting<true>(span, size, buffer, byte_limit, char_limit, map);
}

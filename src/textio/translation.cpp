#include "textio/translation.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr unsigned char kCR = 0x0D;
constexpr unsigned char kLF = 0x0A;

// What marks the characters of a chunk that do not stand for themselves.
// The range test is one subtraction and one signed comparison: shifted by
// 128 - first, the plain range starts at the lowest signed byte.
struct PlainTest {
    Chunk shift;
    SignedChunk highest;
    Chunk exception;
};
static_assert(kMostExceptions == 1, "the plain test compares with each exception");

Chunk splat(unsigned char byte) {
    Chunk chunk;
    std::memset(&chunk, byte, sizeof chunk);
    return chunk;
}

PlainTest plain_test_of(const CharMap& map) {
    auto highest = static_cast<unsigned char>(map.plain_last - map.plain_first - 128);
    return PlainTest{splat(static_cast<unsigned char>(map.plain_first - 128)), reinterpret_cast<SignedChunk>(splat(highest)),
                     splat(map.exceptions[0])};
}

auto marks(const PlainTest& test, Chunk chunk) {
    auto outside = reinterpret_cast<SignedChunk>(chunk - test.shift) > test.highest;
    return outside | (chunk == test.exception);
}

// Stores what character `c` goes out as at `dst`, with one move of eight
// bytes; returns how many it is.
std::size_t put_written(unsigned char* dst, const CharMap& map, unsigned char c) {
    static_assert(sizeof(CharMap::Written) == 8, "a character goes out with one move of eight bytes");
    constexpr bool kLittleEndian = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;
    std::uint64_t word;
    std::memcpy(&word, &map.written[c], sizeof word);
    std::memcpy(dst, &word, sizeof word);
    return kLittleEndian ? word >> 56 : word & 0xFF;
}

// Whether the character at `src` is the CR of a CR LF, which goes as part of
// the line end. The byte after a span is never an LF, so src[1] may be read
// at its last character.
bool joins_line_feed(const unsigned char* src) { return (src[0] == kCR) & (src[1] == kLF); }

// In prose most windows hold a line end, so the branch between plain and
// marked windows is well foreseen. The most that a window can become:
constexpr std::size_t kWindowChunks = kWindow / kChunkSize;
constexpr std::size_t kWindowBytes = kWindow * kWrittenInOneMove;
static_assert(kWindowBytes <= kTranslationOverrunBytes && kWindow * kLongestReplacement <= kTranslationOverrunChars,
              "a window written past a limit stays within the overrun");
// A window loads a whole window from just past its last mark, and stores
// one there.
static_assert(kWindow <= kTranslationReadsPast && kWindow <= kTranslationStoresPast,
              "what a window touches past its end is within the promises");

// Stores a window's bytes from `src` on at `dst`.
void store_window(unsigned char* dst, const unsigned char* src) {
    static_assert(kWindowChunks == 4, "a window is stored in four moves");
    store_chunk(dst, load_chunk(src));
    store_chunk(dst + kChunkSize, load_chunk(src + kChunkSize));
    store_chunk(dst + 2 * kChunkSize, load_chunk(src + 2 * kChunkSize));
    store_chunk(dst + 3 * kChunkSize, load_chunk(src + 3 * kChunkSize));
}

bool has_cr(const unsigned char* src) {
    return any_marked((load_chunk(src) == kCR) | (load_chunk(src + kChunkSize) == kCR) |
                      (load_chunk(src + 2 * kChunkSize) == kCR) | (load_chunk(src + 3 * kChunkSize) == kCR));
}

// The CRs of a window that an LF follows, as bits.
std::uint64_t crs_before_line_feeds(const unsigned char* src) {
    std::uint64_t dropped = 0;
    for (std::size_t i = 0; i < kWindowChunks; ++i) {
        const unsigned char* at = src + i * kChunkSize;
        auto cr_lf = (load_chunk(at) == kCR) & (load_chunk(at + 1) == kLF);
        dropped |= std::uint64_t{marked_places(cr_lf)} << (i * kChunkSize);
    }
    return dropped;
}

// How the CR of each CR LF is found among characters that go through the
// table: each CR looks at the byte after it, which is cheapest for a few
// characters; or, for many, the bits of a mask say, or there is no CR.
enum class CrLf { None, LookAfter, Masked };

// Stores the replacements of [from, to) at `dst`, each with one move and no
// branch, and drops the CR of each CR LF; returns the end. For Masked, the
// bits of `dropped` mark those CRs from `from` on. The CRs put before LFs
// are counted in `line_feeds` when the output is counted in characters.
template <bool kCountsChars, CrLf kCrLf>
unsigned char* put_replacements(const unsigned char* from, const unsigned char* to, std::uint64_t dropped,
                                unsigned char* dst, const CharMap& map, std::size_t& line_feeds) {
    for (; from != to; ++from, dropped >>= 1) {
        std::size_t size = put_written(dst, map, *from);
        // All ones, unless the character is dropped.
        std::size_t keep = ~std::size_t{0};
        if (kCrLf == CrLf::LookAfter) keep = std::size_t{joins_line_feed(from)} - 1;
        if (kCrLf == CrLf::Masked) keep = (dropped & 1) - 1;
        dst += size & keep;
        if (kCountsChars) line_feeds += map.line_feeds[*from] & keep;
    }
    return dst;
}

// Where marks are this many or fewer, each costs the same wherever it
// stands: the window's rest is stored again behind each replacement, so
// the plain characters before the next mark are already in place. Where
// they are denser, the characters from the first mark to the last all go
// through the table, which costs less per character.
constexpr unsigned kMostMarksWalked = 12;

// The CRs of a window that an LF follows, the byte after the window too, as
// bits.
std::uint64_t crs_of_line_ends(const unsigned char* src) {
    std::uint64_t crs = 0;
    std::uint64_t lfs = 0;
    for (std::size_t i = 0; i < kWindowChunks; ++i) {
        Chunk chunk = load_chunk(src + i * kChunkSize);
        crs |= std::uint64_t{marked_places(chunk == kCR)} << (i * kChunkSize);
        lfs |= std::uint64_t{marked_places(chunk == kLF)} << (i * kChunkSize);
    }
    return crs & ((lfs >> 1) | (std::uint64_t{src[kWindow] == kLF} << (kWindow - 1)));
}

// Puts out a window at `dst`, where it has been stored whole, a mark at a
// time; returns the end. The CR of each CR LF is taken out of the marks
// first: it was stored with the plain characters before its LF, which is
// then put over it.
template <bool kCountsChars>
unsigned char* walk_marks(const unsigned char* src, unsigned char* dst, std::uint64_t places, const CharMap& map,
                          std::size_t& line_feeds) {
    std::uint64_t dropped = crs_of_line_ends(src);
    std::uint64_t after_dropped = dropped << 1;
    unsigned at = 0;
    for (std::uint64_t marks = places & ~dropped; marks != 0; marks &= marks - 1) {
        unsigned place = first_place(marks);
        dst += place - at - ((after_dropped >> place) & 1);
        dst += put_written(dst, map, src[place]);
        if (kCountsChars) line_feeds += map.line_feeds[src[place]];
        store_window(dst, src + place + 1);
        at = place + 1;
    }
    // A CR that ends the window goes with the LF that begins the next.
    return dst + (kWindow - at) - (dropped >> (kWindow - 1));
}

// Puts out one window of characters at `dst`; returns the end.
template <bool kCountsChars>
unsigned char* copy_window(const unsigned char* src, unsigned char* dst, const CharMap& map,
                           const PlainTest& plain_test, std::size_t& line_feeds) {
    std::uint64_t places = 0;
    for (std::size_t i = 0; i < kWindowChunks; ++i) {
        Chunk chunk = load_chunk(src + i * kChunkSize);
        places |= std::uint64_t{marked_places(marks(plain_test, chunk))} << (i * kChunkSize);
        store_chunk(dst + i * kChunkSize, chunk);
    }
    if (places == 0) return dst + kWindow;
    // The window is stored as it is: its plain start stays.
    unsigned first = first_place(places);
    unsigned last = last_place(places);
    const unsigned char* from = src + first;
    const unsigned char* to = src + last + 1;
    dst += first;
    if (last == first + 1 && joins_line_feed(from)) {
        // A line end alone, as most windows of prose hold: its LF.
        dst += put_written(dst, map, from[1]);
        if (kCountsChars) line_feeds += map.line_feeds[from[1]];
    } else if (last == first) {
        // One mark: a CR of a CR LF whose LF begins the next window goes.
        std::size_t keep = std::size_t{joins_line_feed(from)} - 1;
        dst += put_written(dst, map, *from) & keep;
        if (kCountsChars) line_feeds += map.line_feeds[*from] & keep;
    } else if (last - first < kChunkSize) {
        dst = put_replacements<kCountsChars, CrLf::LookAfter>(from, to, 0, dst, map, line_feeds);
    } else if (count_places(places) <= kMostMarksWalked) {
        return walk_marks<kCountsChars>(src, dst - first, places, map, line_feeds);
    } else if (has_cr(src)) {
        std::uint64_t dropped = crs_before_line_feeds(src) >> first;
        dst = put_replacements<kCountsChars, CrLf::Masked>(from, to, dropped, dst, map, line_feeds);
    } else {
        dst = put_replacements<kCountsChars, CrLf::None>(from, to, 0, dst, map, line_feeds);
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
                                       const unsigned char* const start, std::size_t byte_limit,
                                       std::size_t char_limit, std::size_t& line_feeds, const CharMap& map,
                                       const PlainTest& plain_test) {
    while (end - src >= static_cast<std::ptrdiff_t>(kWindow)) {
        std::size_t written = static_cast<std::size_t>(dst - start);
        if (limits_reached<kCountsChars>(written, line_feeds, byte_limit, char_limit)) break;
        std::size_t windows = std::min(static_cast<std::size_t>(end - src) / kWindow,
                                       (byte_limit - written) / kWindowBytes + 1);
        for (const unsigned char* const stop = src + windows * kWindow; src != stop;) {
            dst = copy_window<kCountsChars>(src, dst, map, plain_test, line_feeds);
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
                                    const unsigned char* const start, std::size_t byte_limit,
                                    std::size_t char_limit, std::size_t& line_feeds, const CharMap& map) {
    for (; src != end; ++src) {
        if (limits_reached<kCountsChars>(static_cast<std::size_t>(dst - start), line_feeds, byte_limit, char_limit)) {
            break;
        }
        if (joins_line_feed(src)) continue;
        dst += put_written(dst, map, *src);
        if (kCountsChars) line_feeds += map.line_feeds[*src];
    }
    return src;
}

template <bool kCountsChars>
Translated translate_counting(const unsigned char* span, std::size_t size, unsigned char* room,
                              std::size_t byte_limit, std::size_t char_limit, const CharMap& map) {
    const PlainTest plain_test = plain_test_of(map);
    const unsigned char* const end = span + size;
    unsigned char* dst = room;
    std::size_t line_feeds = 0;
    const unsigned char* src =
        translate_windows<kCountsChars>(span, end, dst, room, byte_limit, char_limit, line_feeds, map, plain_test);
    if (end - src < static_cast<std::ptrdiff_t>(kWindow)) {
        src = translate_tail<kCountsChars>(src, end, dst, room, byte_limit, char_limit, line_feeds, map);
    }
    auto bytes = static_cast<std::size_t>(dst - room);
    return Translated{static_cast<std::size_t>(src - span), bytes, kCountsChars ? bytes - line_feeds : 0};
}

}  // namespace

Translated translate(const unsigned char* span, std::size_t size, unsigned char* room, std::size_t byte_limit,
                     std::size_t char_limit, const CharMap& map) {
    return char_limit == kUncounted ? translate_counting<false>(span, size, room, byte_limit, char_limit, map)
                                    : translate_counting<true>(span, size, room, byte_limit, char_limit, map);
}

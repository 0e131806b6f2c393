// What a copy from one text stream to another puts out for each character.
// The caller says what replaces each character; the map, made once at
// compile time, also holds the bytes that replacement becomes outside (each
// LF as CR LF) and which characters stand for themselves, so that stretches
// of those move sixteen at a time.
#pragma once

#include <cstddef>

constexpr std::size_t kLongestReplacement = 7;

// A character's replacement as the caller writes it: a line ends with LF.
struct Replacement {
    char text[kLongestReplacement];
    unsigned char size;
};

// Characters in the plain range that do not stand for themselves, at most.
constexpr std::size_t kMostExceptions = 1;

// The bytes a character goes out as, each LF as CR LF: at most twice its
// replacement. Seven of them are stored with one move of eight bytes.
constexpr std::size_t kLongestWritten = 2 * kLongestReplacement;
constexpr std::size_t kWrittenInOneMove = 7;

struct CharMap {
    // What goes out for a character, stored with one move of eight bytes:
    // its bytes, then their count. Blocks are counted in the caller's
    // characters, without the CR put before each LF: `line_feeds` counts
    // those. `longest` is the most bytes any character goes out as: a map
    // whose characters all fit one move is the only kind the copy takes.
    struct Written {
        unsigned char first[kWrittenInOneMove];
        unsigned char size;
    };
    Written written[256];
    unsigned char line_feeds[256];
    std::size_t longest;
    // Every character from `plain_first` to `plain_last` stands for itself,
    // but for those in `exceptions` (repeated to fill it).
    unsigned char plain_first;
    unsigned char plain_last;
    unsigned char exceptions[kMostExceptions];
};

namespace char_map_detail {

constexpr unsigned char kCR = 0x0D;

// Plain: replaced by itself alone. CR, LF and Ctrl-Z never are, whatever
// the caller says: the copy must see each of them.
constexpr bool is_plain(const Replacement& r, unsigned c) {
    bool seen_by_the_copy = c == 0x0A || c == kCR || c == 0x1A;
    return r.size == 1 && static_cast<unsigned char>(r.text[0]) == c && !seen_by_the_copy;
}

}  // namespace char_map_detail

// Whether every character of the map goes out with one move: a map that
// does not is refused where it is made, with a static_assert.
constexpr bool fits_one_move(const CharMap& map) { return map.longest <= kWrittenInOneMove; }

// The map of `replacement_of`, a function from a character code to its
// Replacement that can run at compile time.
template <typename ReplacementOf>
constexpr CharMap make_char_map(ReplacementOf replacement_of) {
    using char_map_detail::is_plain;
    CharMap map{};
    bool plain[256] = {};
    for (unsigned c = 0; c < 256; ++c) {
        Replacement r = replacement_of(static_cast<unsigned char>(c));
        plain[c] = is_plain(r, c);
        unsigned char bytes[kLongestWritten] = {};
        unsigned size = 0;
        unsigned line_feeds = 0;
        for (std::size_t i = 0; i < r.size; ++i) {
            if (r.text[i] == '\n') {
                bytes[size++] = '\r';
                ++line_feeds;
            }
            bytes[size++] = static_cast<unsigned char>(r.text[i]);
        }
        CharMap::Written& w = map.written[c];
        for (std::size_t i = 0; i < kWrittenInOneMove; ++i) w.first[i] = bytes[i];
        w.size = static_cast<unsigned char>(size);
        map.line_feeds[c] = static_cast<unsigned char>(line_feeds);
        if (size > map.longest) map.longest = size;
    }
    // The range that holds the most plain characters with at most
    // kMostExceptions others inside. With no plain character at all, it is
    // CR alone, an exception, and every character goes through the table.
    unsigned first = char_map_detail::kCR;
    unsigned last = char_map_detail::kCR;
    unsigned most = 0;
    for (unsigned from = 0; from < 256; ++from) {
        std::size_t others = 0;
        unsigned count = 0;
        for (unsigned to = from; to < 256; ++to) {
            others += plain[to] ? 0 : 1;
            if (others > kMostExceptions) break;
            count += plain[to] ? 1 : 0;
            if (count > most) {
                most = count;
                first = from;
                last = to;
            }
        }
    }
    map.plain_first = static_cast<unsigned char>(first);
    map.plain_last = static_cast<unsigned char>(last);
    // CR is never plain, so it fills the places left.
    std::size_t count = 0;
    for (auto& exception : map.exceptions) exception = char_map_detail::kCR;
    for (unsigned c = first; c <= last; ++c) {
        if (!plain[c]) map.exceptions[count++] = static_cast<unsigned char>(c);
    }
    return map;
}

// What a copy from one text stream to another writes for each character.
// The caller says what replaces each character; the map, made once at
// compile time, also holds the bytes that replacement is written as (each
// LF as CR LF) and the range of literal characters, copied unchanged, so
// that the translation copies stretches of those a chunk at a time.
#pragma once

#include "textio/translation/contract.h"

#include <cstddef>
#include <cstdlib>

// A character's replacement as the caller writes it: a line ends with LF.
struct Replacement {
    char text[kLongestReplacement];
    unsigned char size;
};

struct CharMap {
    // The bytes a character is written as, then their count: one move of
    // eight bytes stores both. Blocks are counted in the caller's
    // characters, without the CR put before each LF: `line_feeds` counts
    // those.
    struct Encoded {
        unsigned char bytes[kMostEncodedBytes];
        unsigned char size;
    };
    Encoded encoded[256];
    unsigned char line_feeds[256];
    // Every character from `literal_first` to `literal_last` is literal but
    // `escaped_in_range`, which is CR when the range holds no other.
    unsigned char literal_first;
    unsigned char literal_last;
    unsigned char escaped_in_range;
};

namespace char_map_detail {

constexpr unsigned char kCR = 0x0D;
constexpr unsigned char kLF = 0x0A;

// Literal: replaced by itself alone. CR and LF never are, whatever the
// caller says: the copy must see each of them, to join CR LF.
constexpr bool is_literal(const Replacement& r, unsigned c) {
    return r.size == 1 && static_cast<unsigned char>(r.text[0]) == c && c != kCR && c != kLF;
}

// Not constexpr: a map made at compile time that reaches it does not
// compile. A map made at run time stops the program here.
inline void refuse_replacement_longer_than_one_move() { std::abort(); }

}  // namespace char_map_detail

// The map of `replacement_of`, a function from a character code to its
// Replacement that can run at compile time. A replacement written as more
// than kMostEncodedBytes bytes is refused.
template <typename ReplacementOf>
constexpr CharMap make_char_map(ReplacementOf replacement_of) {
    using char_map_detail::is_literal;
    CharMap map{};
    bool literal[256] = {};
    for (unsigned c = 0; c < 256; ++c) {
        Replacement r = replacement_of(static_cast<unsigned char>(c));
        literal[c] = is_literal(r, c);
        unsigned char bytes[2 * kLongestReplacement] = {};
        unsigned size = 0;
        unsigned line_feeds = 0;
        for (std::size_t i = 0; i < r.size; ++i) {
            if (r.text[i] == '\n') {
                bytes[size++] = '\r';
                ++line_feeds;
            }
            bytes[size++] = static_cast<unsigned char>(r.text[i]);
        }
        if (size > kMostEncodedBytes) char_map_detail::refuse_replacement_longer_than_one_move();
        CharMap::Encoded& e = map.encoded[c];
        for (std::size_t i = 0; i < kMostEncodedBytes; ++i) e.bytes[i] = bytes[i];
        e.size = static_cast<unsigned char>(size);
        map.line_feeds[c] = static_cast<unsigned char>(line_feeds);
    }
    // The range that holds the most literal characters with at most one
    // escaped one inside. With no literal character at all, it is CR alone,
    // escaped, and every character goes through the table.
    unsigned first = char_map_detail::kCR;
    unsigned last = char_map_detail::kCR;
    unsigned most = 0;
    for (unsigned from = 0; from < 256; ++from) {
        unsigned escaped = 0;
        unsigned count = 0;
        for (unsigned to = from; to < 256; ++to) {
            escaped += literal[to] ? 0 : 1;
            if (escaped > 1) break;
            count += literal[to] ? 1 : 0;
            if (count > most) {
                most = count;
                first = from;
                last = to;
            }
        }
    }
    map.literal_first = static_cast<unsigned char>(first);
    map.literal_last = static_cast<unsigned char>(last);
    map.escaped_in_range = char_map_detail::kCR;
    for (unsigned c = first; c <= last; ++c) {
        if (!literal[c]) map.escaped_in_range = static_cast<unsigned char>(c);
    }
    return map;
}

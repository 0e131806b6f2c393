// The translation of plain UTF-8, for the faces: ASCII, and the characters
// of two and three bytes that Mac Roman has, which most European text is
// made of, each written as the map writes its Mac Roman byte, each LF as CR
// LF and the CR of each CR LF dropped, in one pass with no decoded text
// between. It stops where the plain text does
// (textio/charsets/plain_utf8.h): before a character Mac Roman
// lacks, a Ctrl-Z, a CR alone and any other byte above 127 (a mark, a
// character of four bytes, a stray byte), and before such a byte it leaves
// the character before it to the decoder too.
#pragma once

#include "textio/charsets/plain_utf8.h"
#include "textio/translation/char_map.h"
#include "textio/translation/contract.h"
#include "textio/translation/vector_width.h"

#include <cstddef>

// What one call did: the bytes of the span it took, the bytes it wrote and
// the line ends among them (each LF, with the CR the map puts before it),
// and the bytes above 127 it took.
struct Utf8Translated {
    std::size_t consumed;
    std::size_t bytes;
    std::size_t line_feeds;
    std::size_t high_bytes;
};

// What the translation asks of a map: every byte below 32 and above 127
// goes through its table, where the translation stops at what it does not
// write; and only an LF is written with a line end, so that the line ends
// it writes are the LFs it takes.
constexpr bool translates_utf8(const CharMap& map) {
    for (unsigned c = 0; c < 256; ++c) {
        if (map.line_feeds[c] != (c == '\n' ? 1 : 0)) return false;
    }
    return map.literal_first >= 32 && map.literal_last <= 127;
}

// Translates span[0, size) into `buffer` under `map`, which
// translates_utf8, as translate does (translation.h), with the span and
// the limits under the same rules, and stops where the plain text stops;
// where the limits are reached, not between a CR and its LF, nor before
// what may join the character before.
// It scans with the widest chunks the processor has (vector_width.h).
Utf8Translated translate_utf8(const unsigned char* span, std::size_t size, unsigned char* buffer,
                              std::size_t byte_limit, std::size_t char_limit, const CharMap& map,
                              const TwoByteLetters& two, const ThreeByteLetters& three);

// The same with chunks of `width`, which must be available.
Utf8Translated translate_utf8_with(ScanWidth width, const unsigned char* span, std::size_t size, unsigned char* buffer,
                                   std::size_t byte_limit, std::size_t char_limit, const CharMap& map,
                                   const TwoByteLetters& two, const ThreeByteLetters& three);

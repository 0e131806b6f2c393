// What the text streams and the translation promise each other, and all
// that the streams see of the translation: how far past its span and its
// limits it may reach, for the streams to size their buffers by.
//
// The input stream hands the translation spans, and keeps two rules: the CR
// of each CR LF stays in the span, for the translation to drop; and the byte
// right after a span is never an LF, so that a CR that ends the span is a
// character of its own, and the translation may read that byte.
#pragma once

#include <cstddef>
#include <cstdint>

// Text is scanned a window at a time: 64 bytes, one bit each in a mask.
constexpr std::size_t kWindow = 64;

// The longest replacement a caller gives a character, and the most bytes a
// character is written as, each LF as CR LF: seven, stored with their count
// by one move of eight bytes.
constexpr std::size_t kLongestReplacement = 7;
constexpr std::size_t kMostEncodedBytes = 7;

// The translation loads up to kTranslationReadsPast bytes past a span's end,
// and uses none but the first. It stores up to kTranslationStoresPast bytes
// past the end of what it wrote, and may write up to a window more than the
// limits it is given: kTranslationOverrunChars characters, held in at most
// kTranslationOverrunBytes bytes.
constexpr std::size_t kTranslationReadsPast = kWindow;
constexpr std::size_t kTranslationStoresPast = kWindow;
constexpr std::size_t kTranslationOverrunChars = kWindow * kLongestReplacement;
constexpr std::size_t kTranslationOverrunBytes = kWindow * kMostEncodedBytes;

// No limit on the characters written: they are then not counted.
constexpr std::size_t kUncounted = SIZE_MAX;

// What one call of the translation did.
struct Translated {
    std::size_t consumed;  // bytes of the span, from its start
    std::size_t bytes;     // bytes written
    std::size_t chars;     // the characters those bytes hold, an LF with its CR one; 0 when uncounted
};

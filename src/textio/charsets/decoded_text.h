// The form in which a text read as saved reaches the input stream and the
// RTF writer. Each character that Mac Roman has is its Mac Roman byte. Each
// that it lacks is five bytes: SUB (0x1A), its code point in three bytes of
// seven bits each with the top bit set, and the Mac Roman byte that stands
// for it in a reader without Unicode, or 0 where nothing should. SUB, the
// character that stands in for one a set cannot hold, means nothing else
// here: a Ctrl-Z ends the text before it is decoded. A run of bytes that is
// no character is the five bytes of kNotACharacter, which a document shows
// as U+FFFD. A line ends with a single LF; the text holds no CR.
#pragma once

#include <cstddef>
#include <cstring>

constexpr unsigned char kSub = 0x1A;
constexpr std::size_t kLackedBytes = 5;
constexpr unsigned char kNoFallback = 0;
// Past every code point: bytes that are no character.
constexpr char32_t kNotACharacter = 0x110000;

struct LackedCharacter {
    char32_t code;
    unsigned char fallback;
};

inline void store_lacked(unsigned char* at, LackedCharacter lacked) {
    const unsigned char bytes[kLackedBytes] = {kSub, static_cast<unsigned char>(0x80 | (lacked.code >> 14)),
                                               static_cast<unsigned char>(0x80 | ((lacked.code >> 7) & 0x7F)),
                                               static_cast<unsigned char>(0x80 | (lacked.code & 0x7F)),
                                               lacked.fallback};
    std::memcpy(at, bytes, kLackedBytes);
}

inline LackedCharacter lacked_at(const unsigned char* at) {
    char32_t code = (char32_t{at[1] & 0x7Fu} << 14) | (char32_t{at[2] & 0x7Fu} << 7) | (at[3] & 0x7Fu);
    return LackedCharacter{code, at[4]};
}

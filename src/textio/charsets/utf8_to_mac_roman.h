// The plain part of a text in UTF-8 in the form of decoded_text.h, for
// the faces: ASCII, and the characters of two bytes that nothing before
// them can join, which most European text and much of Cyrillic, Greek,
// Hebrew and Arabic text are made of, need no decoder. This writes them a
// chunk at a time and stops where the decoder must read on.
#pragma once

#include <cstddef>
#include <cstdint>

// For each code point below U+0800 that normalization begins afresh
// before, so that nothing before it can join it: its Mac Roman byte, or,
// where Mac Roman lacks it, its fallback's (textio/charsets/decoded_text.h);
// 0 for any other.
struct TwoByteLetters {
    static constexpr std::uint16_t kPlain = 0x100;
    static constexpr std::uint16_t kLacked = 0x200;
    std::uint16_t of[0x800];
};

struct Transcoded {
    std::size_t consumed;    // bytes of UTF-8 taken
    std::size_t size;        // Mac Roman bytes written
    std::size_t lines;       // LFs among them
    std::size_t high_bytes;  // bytes above 127 taken
};

// The most that utf8_to_mac_roman stores past the room it is given, and
// reads past the bytes.
constexpr std::size_t kTranscodeStoresPast = 128;
constexpr std::size_t kTranscodeReadsPast = 32;

// Writes bytes[0, size) into out[0, room) as decoded text: ASCII as it is,
// CR LF too, and each character of two bytes that `letters` has as its Mac
// Roman byte or as one Mac Roman lacks. Stops before any other byte above
// 127, a Ctrl-Z and a CR alone, and there also leaves the character before
// a byte above 127, which a mark may join, to the decoder; where the room
// ends, it stops before ASCII, or before such a character. The bytes after
// `size` must be readable, and the first is never an LF that a CR at the
// end could join; the end must cut no character and come before nothing
// that can join the last.
Transcoded utf8_to_mac_roman(const unsigned char* bytes, std::size_t size, unsigned char* out, std::size_t room,
                             const TwoByteLetters& letters);

// The length of the character of two bytes at `at`, with `available`
// bytes there, where utf8_to_mac_roman writes it; 0 for any other.
std::size_t plain_letter_length(const unsigned char* at, std::size_t available, const TwoByteLetters& letters);

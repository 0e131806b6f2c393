// The plain part of a text in UTF-8, for the faces: ASCII, and the
// characters of two and three bytes that nothing before them can join,
// which most European text, much of Cyrillic, Greek, Hebrew and Arabic text
// and most Chinese and Japanese are made of, need no decoder. Here is how
// such a character is read; the translation of plain UTF-8
// (textio/translation/utf8_translation.h) and the copy (rtf/unicode_text.h)
// write them; the decoder reads the rest.
#pragma once

#include <cstddef>
#include <cstdint>

// `of`: for each code point below U+0800 that normalization begins afresh
// before, so that nothing before it can join it, its Mac Roman byte, or,
// where Mac Roman lacks it, its fallback's (textio/charsets/decoded_text.h);
// 0 for any other.
// `mac_roman_of`, for the translation: by a character's first byte and the
// low six bits of the byte after it, the character's byte in Mac Roman.
// That is each byte of ASCII itself, and a letter's Mac Roman byte where
// the byte after its lead goes on it; 0 for any other character, for ASCII
// that ends the plain text (a CR, a Ctrl-Z), and for a NUL. 16 KB, where
// a table by both whole bytes would take 64.
struct TwoByteLetters {
    static constexpr std::uint16_t kPlain = 0x100;
    static constexpr std::uint16_t kLacked = 0x200;
    std::uint16_t of[0x800];
    unsigned char mac_roman_of[0x100][0x40];
};

// The same for each code point from U+0800 to U+FFFF, by blocks of 128:
// the entries of the block that `block_of` gives for code >> 7.
struct ThreeByteLetters {
    const std::uint8_t* block_of;
    const std::uint16_t (*of)[128];
};

// The character of two bytes at `at`, with `available` bytes there, that
// `letters` has: its code point and entry; an entry of 0 for any other.
struct PlainLetter {
    char32_t code;
    std::uint16_t entry;
};

// One copy in each file that includes it, by design: the translation
// compiled for AVX2 has its own.
namespace {  // NOLINT(cert-dcl59-cpp,google-build-namespaces)

inline PlainLetter plain_letter_at(const unsigned char* at, std::size_t available, const TwoByteLetters& letters) {
    if (available < 2) return PlainLetter{0, 0};
    unsigned pair = at[0] | (unsigned{at[1]} << 8);
    // A lead byte 110xxxxx, then 10xxxxxx; the overlong leads C0 and C1
    // give codes below U+0080, which `letters` has no entry for. Any two
    // bytes give a place in the table, and the test picks its entry or
    // none without a branch of its own: where a word ends is no pattern a
    // branch foresees.
    char32_t code = ((pair & 0x1Fu) << 6) | ((pair >> 8) & 0x3Fu);
    std::uint16_t entry = letters.of[code];
    bool is_pair = (pair & 0xC0E0u) == 0x80C0u;
    return PlainLetter{is_pair ? code : 0, is_pair ? entry : std::uint16_t{0}};
}

// The Mac Roman byte of the character that begins at `at`, with a byte
// after it, as TwoByteLetters::mac_roman_of gives it: right only where
// the byte after a lead goes on it.
inline unsigned char mac_roman_at(const unsigned char* at, const TwoByteLetters& letters) {
    return letters.mac_roman_of[at[0]][at[1] & 0x3F];
}

// A character of three bytes at `at`, as plain_letter_at reads one of two:
// from U+0800 to U+FFFF, with no surrogate, and not U+2029, which the
// decoder reads as an LF, nor U+FEFF, which may be a byte order mark.
inline PlainLetter plain_three_byte_at(const unsigned char* at, std::size_t available,
                                       const ThreeByteLetters& letters) {
    if (available < 3) return PlainLetter{0, 0};
    std::uint32_t bytes = at[0] | (std::uint32_t{at[1]} << 8) | (std::uint32_t{at[2]} << 16);
    // A lead byte 1110xxxx, then 10xxxxxx twice.
    if ((bytes & 0xC0C0F0u) != 0x8080E0u) return PlainLetter{0, 0};
    char32_t code = ((bytes & 0x0Fu) << 12) | ((bytes >> 2) & 0xFC0u) | ((bytes >> 16) & 0x3Fu);
    if (code < 0x800 || (code >= 0xD800 && code < 0xE000) || code == 0x2029 || code == 0xFEFF) return PlainLetter{0, 0};
    return PlainLetter{code, letters.of[letters.block_of[code >> 7]][code & 127]};
}

// The character above ASCII at `at`: a letter of two bytes, or a character
// of three.
inline PlainLetter plain_character_at(const unsigned char* at, std::size_t available, const TwoByteLetters& two,
                                      const ThreeByteLetters& three) {
    PlainLetter letter = plain_letter_at(at, available, two);
    if (letter.entry == 0 && (*at & 0xF0) == 0xE0) return plain_three_byte_at(at, available, three);
    return letter;
}

// How many bytes a character above ASCII takes.
inline std::size_t size_of(PlainLetter letter) { return letter.code < 0x800 ? 2 : 3; }

inline bool is_lacked(PlainLetter letter) { return (letter.entry & TwoByteLetters::kLacked) != 0; }
// A letter's Mac Roman byte, or the fallback of one Mac Roman lacks.
inline unsigned char byte_of(PlainLetter letter) { return static_cast<unsigned char>(letter.entry & 0xFF); }

}  // namespace

// UTF-8 that needed no decoder: how many bytes, and how many LFs and bytes
// above 127 among them, for the decoder to count as its own.
struct PlainText {
    std::size_t consumed;
    std::size_t lines;
    std::size_t high_bytes;
};

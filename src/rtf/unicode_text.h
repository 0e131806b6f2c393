// The copy of a text read as saved (textio/charsets/decoded_text.h) into a
// document: what Mac Roman has goes through the character map, as in any
// document; what it lacks as RTF's Unicode escape, \uN (N the UTF-16 unit as
// a signed 16-bit number, a character past U+FFFF as its pair), then the
// fallback that a reader without Unicode shows instead, or RTF's own word
// where RTF has one.
#pragma once

#include "textio/charsets/decoded_text.h"
#include "textio/streams/decoding_source.h"
#include "textio/streams/text_copy.h"

#include <cstdint>
#include <memory>

// The characters a document keeps as Unicode, with a fallback: each counted,
// and the first that are distinct listed, each with its count and the
// fallback written for it (kNoFallback for none).
constexpr unsigned kListedMost = 10;
struct LackedCount {
    char32_t code;
    std::uint64_t count;
    unsigned char fallback;
};

class LackedCharacters {
public:
    friend void start_counting(LackedCharacters& lacked);
    friend std::uint64_t lacked_count(const LackedCharacters& lacked);
    friend std::uint64_t lacked_distinct(const LackedCharacters& lacked);
    // The first kListedMost that are distinct, in the order they came.
    friend unsigned lacked_listed(const LackedCharacters& lacked, const LackedCount** listed);

    // Counts a character; returns where it is listed, or kNotListed.
    static constexpr unsigned kNotListed = kListedMost;
    friend unsigned count_lacked(LackedCharacters& lacked, char32_t code, unsigned char fallback);
    // Counts again a character counted before, listed where count_lacked
    // said.
    friend void count_lacked_again(LackedCharacters& lacked, unsigned listed);

private:
    unsigned count_listed(char32_t code);
    bool first_seen(char32_t code);

    std::uint64_t count_ = 0;
    std::uint64_t distinct_ = 0;
    // One place more than are listed, where what is not listed is counted
    // again without a branch, and never shown.
    LackedCount listed_[kListedMost + 1] = {};
    unsigned listed_count_ = 0;
    // For the low six bits of a code, the first listed with them (its place
    // in listed_, from 1; 0 for none): most codes are found, or known not to
    // be listed, without a search.
    unsigned char listed_slot_[64] = {};
    // One bit for each code point seen, a plane of 65,536 at a time, each
    // made when its first is: most texts have characters of one alone.
    static constexpr unsigned kPlanes = 17;
    static constexpr std::size_t kPlaneWords = 65536 / 64;
    std::unique_ptr<std::uint64_t[]> seen_[kPlanes];
    bool tried_[kPlanes] = {};
};

// The escapes written last, one for each of the places that a code point's
// low bits give: a text uses some hundreds of characters again and again,
// and each is then copied whole, and counted again by where it is listed.
struct EscapeCache {
    static constexpr std::size_t kPlaces = 256;
    static constexpr std::size_t kLongest = 32;
    static constexpr unsigned char kNotCounted = 0xFF;
    struct Escape {
        char32_t code = kNotACharacter;  // which is never cached: none yet
        unsigned char size = 0;
        unsigned char listed = kNotCounted;  // for U+FFFD cached for bytes that are no character
        char bytes[kLongest] = {};
    };
    Escape escapes[kPlaces];
};

// The escapes of the letters of two bytes that Mac Roman lacks, as the copy
// writes them from UTF-8 as it was read: each made the first time it is
// written, and kept for file after file; and where each is listed in the
// document being written, kNotCounted until it is counted there.
struct LetterEscapes {
    static constexpr std::size_t kLetters = 0x800;
    static constexpr std::size_t kLongest = 16;
    static constexpr unsigned char kNotCounted = 0xFF;
    struct Escape {
        char bytes[kLongest - 1];
        unsigned char size;  // 0 until made
    };
    Escape escapes[kLetters] = {};
    unsigned char listed[kLetters] = {};
};

// Which way the paragraph being written runs, as its first character of a
// direction says (Unicode's rule P2 and P3): until it has one, it runs as
// the document's do, left to right.
enum class ParagraphDirection { NotYetKnown, LeftToRight, RightToLeft };

// What the copy of one document needs beside the map: where its text comes
// from, the characters it keeps, the escapes it wrote last, and the
// paragraph's direction. A paragraph that runs right to left is written as
// one (\rtlpar, aligned right, its characters \rtlch), from its first
// character of a direction to its end, where the next goes back to the
// document's. Where the source hands out UTF-8 as it was read, the stretch
// of it decoded last is kept until it is all written.
struct UnicodeText {
    DecodingSource* source = nullptr;
    LackedCharacters lacked;
    EscapeCache cache;
    LetterEscapes letters;
    ParagraphDirection paragraph = ParagraphDirection::NotYetKnown;
    bool in_stretch = false;
    DecodedStretch stretch{};
    std::size_t stretch_written = 0;
};

// Starts a document of the text `source` hands out: nothing counted, no
// escape written yet.
void start_unicode_text(UnicodeText& text, DecodingSource& source);
// The hook that writes each character Mac Roman lacks, for the copy
// (textio/streams/text_copy.h), counting it in the text's `lacked`; and,
// where the source hands out UTF-8 as it was read, that has it decoded a
// stretch at a time.
CopyHook unicode_text_hook(UnicodeText& text);

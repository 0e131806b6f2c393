// The copy of a text read as saved (textio/charsets/decoded_text.h) into a
// document: what Mac Roman has goes through the character map, as in any
// document; what it lacks as RTF's Unicode escape, \uN (N the UTF-16 unit as
// a signed 16-bit number, a character past U+FFFF as its pair), then the
// fallback that a reader without Unicode shows instead, or RTF's own word
// where RTF has one.
#pragma once

#include "textio/charsets/decoded_text.h"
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

    friend void count_lacked(LackedCharacters& lacked, char32_t code, unsigned char fallback);

private:
    bool count_listed(char32_t code);
    bool first_seen(char32_t code);

    std::uint64_t count_ = 0;
    std::uint64_t distinct_ = 0;
    LackedCount listed_[kListedMost] = {};
    unsigned listed_count_ = 0;
    // For the low six bits of a code, the first listed with them (its place
    // in listed_, from 1; 0 for none): most codes are found, or known not to
    // be listed, without a search.
    unsigned char listed_slot_[64] = {};
    // One bit for each code point seen, made when the first is.
    std::unique_ptr<std::uint64_t[]> seen_;
    bool tried_ = false;
};

// The escapes written last, one for each of the places that a code point's
// low bits give: a text uses some hundreds of characters again and again,
// and each is then copied whole.
struct EscapeCache {
    static constexpr std::size_t kPlaces = 256;
    static constexpr std::size_t kLongest = 32;
    struct Escape {
        char32_t code = kNotACharacter;  // which is never cached: none yet
        unsigned char size = 0;
        char bytes[kLongest] = {};
    };
    Escape escapes[kPlaces];
};

// Which way the paragraph being written runs, as its first character of a
// direction says (Unicode's rule P2 and P3): until it has one, it runs as
// the document's do, left to right.
enum class ParagraphDirection { NotYetKnown, LeftToRight, RightToLeft };

// What the copy of one document needs beside the map: the characters it
// keeps, the escapes it wrote last, and the paragraph's direction. A
// paragraph that runs right to left is written as one (\rtlpar, aligned
// right, its characters \rtlch), from its first character of a direction
// to its end, where the next goes back to the document's.
struct UnicodeText {
    LackedCharacters lacked;
    EscapeCache cache;
    ParagraphDirection paragraph = ParagraphDirection::NotYetKnown;
};

// Starts a document: nothing counted, no escape written yet.
void start_unicode_text(UnicodeText& text);
// The hook that writes each character Mac Roman lacks, for the copy
// (textio/streams/text_copy.h), counting it in the text's `lacked`.
CopyHook unicode_text_hook(UnicodeText& text);

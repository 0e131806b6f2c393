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
struct KeptCharacter {
    char32_t code;
    std::uint64_t count;
    unsigned char fallback;
};

class KeptCharacters {
public:
    friend void start_keeping(KeptCharacters& kept);
    friend std::uint64_t kept_count(const KeptCharacters& kept);
    friend std::uint64_t kept_distinct(const KeptCharacters& kept);
    // The first kListedMost that are distinct, in the order they came.
    friend unsigned kept_listed(const KeptCharacters& kept, const KeptCharacter** listed);

    friend void keep(KeptCharacters& kept, char32_t code, unsigned char fallback);

private:
    std::uint64_t count_ = 0;
    std::uint64_t distinct_ = 0;
    KeptCharacter listed_[kListedMost] = {};
    unsigned listed_count_ = 0;
    // For the low six bits of a code, the first listed with them (its place
    // in listed_, from 1; 0 for none): most codes are found, or known not to
    // be listed, without a search.
    unsigned char listed_slot_[64] = {};
    // One bit for each code point seen.
    std::unique_ptr<std::uint64_t[]> seen_;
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

// What the copy of one document needs beside the map: the characters it
// keeps, and the escapes it wrote last.
struct UnicodeText {
    KeptCharacters kept;
    EscapeCache cache;
};

// Starts a document: nothing kept, no escape written yet.
void start_unicode_text(UnicodeText& text);
// The hook that writes each character Mac Roman lacks, for the copy
// (textio/streams/text_copy.h), counting it in the text's `kept`.
CopyHook unicode_text_hook(UnicodeText& text);

// Character maps to copy with in tests: every character as itself, and one
// with replacements of every shape the copy must carry.
#pragma once

#include "textio/char_map.h"

#include <string>

namespace test_maps {

constexpr Replacement spelled(const char* text) {
    Replacement r{};
    while (text[r.size] != '\0') {
        r.text[r.size] = text[r.size];
        ++r.size;
    }
    return r;
}

constexpr Replacement as_itself(unsigned char c) { return Replacement{{static_cast<char>(c)}, 1}; }

// The longest replacement, all line feeds; none at all; a CR before an LF;
// and several exceptions inside the plain range.
constexpr Replacement oddly(unsigned char c) {
    switch (c) {
    case 'a': return spelled("\n\n\n\n\n\n\n");
    case 'b': return spelled("");
    case 'c': return spelled("\r\n");
    case 'd': return spelled("dddd");
    case 'e': return spelled("\\e");
    case '\n': return spelled("\n>");
    default: return as_itself(c);
    }
}

}  // namespace test_maps

constexpr CharMap kItself = make_char_map(test_maps::as_itself);
constexpr CharMap kOddly = make_char_map(test_maps::oddly);

// What a copy with `map` writes for the characters `text`: each replaced,
// and each LF as CR LF.
inline std::string mapped_outside(const std::string& text, const CharMap& map) {
    std::string outside;
    for (char c : text) {
        const Replacement& r = map.given[static_cast<unsigned char>(c)];
        for (unsigned char i = 0; i < r.size; ++i) {
            if (r.text[i] == '\n') outside += '\r';
            outside += r.text[i];
        }
    }
    return outside;
}

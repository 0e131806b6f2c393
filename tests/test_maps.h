// Character maps to copy with in tests: every character as itself, one with
// replacements of every shape the copy must carry, and one too long for a
// single move.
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

// The longest that goes out in one move, mostly line feeds; none at all; a
// CR before an LF; and several exceptions inside the plain range.
constexpr Replacement oddly(unsigned char c) {
    switch (c) {
    case 'a': return spelled("a\n\n\n");
    case 'b': return spelled("");
    case 'c': return spelled("\r\n");
    case 'd': return spelled("dddd");
    case 'e': return spelled("\\e");
    case '\n': return spelled("\n>");
    default: return as_itself(c);
    }
}

// As oddly, but 'a' goes out in more than one move can store.
constexpr Replacement too_long(unsigned char c) {
    return c == 'a' ? spelled("\n\n\n\n\n\n\n") : oddly(c);
}

}  // namespace test_maps

constexpr CharMap kItself = make_char_map(test_maps::as_itself);
constexpr CharMap kOddly = make_char_map(test_maps::oddly);
constexpr CharMap kTooLong = make_char_map(test_maps::too_long);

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

// Character maps to copy with in tests: every character as itself, and one
// with replacements of every shape the copy must carry; what a copy with
// each must write, worked out plainly; and the text an input stream
// delivers, read through the translation.
#pragma once

#include "reading_rules.h"
#include "test_random.h"
#include "textio/streams/text_input.h"
#include "textio/translation/char_map.h"
#include "textio/translation/translation.h"

#include <cstdint>
#include <string>
#include <vector>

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

// The longest that is stored in one move, mostly line feeds; none at all; a
// CR before an LF; and replacements of characters all through the range
// the ASCII letters are in, so that its literal range is short.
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

}  // namespace test_maps

constexpr CharMap kItself = make_char_map(test_maps::as_itself);
constexpr CharMap kOddly = make_char_map(test_maps::oddly);

using ReplacementOf = Replacement (*)(unsigned char);

struct NamedMap {
    const char* name;
    const CharMap* map;
    ReplacementOf replacement_of;
};
const NamedMap kNamedMaps[] = {{"itself", &kItself, test_maps::as_itself}, {"oddly", &kOddly, test_maps::oddly}};

// Bytes of every kind that matters, mostly literal, with stretches of literal
// text of every length; Ctrl-Z only when asked.
inline std::string mixed_bytes(std::size_t size, std::uint32_t seed, bool with_ctrl_z) {
    const std::string kinds = "\r\n\r\n\r\rabcde\t\\{}\x7f\x80\xff\x01\x0b";
    std::string bytes;
    std::uint32_t state = seed;
    while (bytes.size() < size) {
        unsigned pick = next_random(state) >> 16;
        if (pick % 4 == 0) {
            bytes.append(pick % 97, 'p');
        } else if (pick % 509 == 0 && with_ctrl_z) {
            bytes += '\x1a';
        } else {
            bytes += kinds[pick % kinds.size()];
        }
    }
    bytes.resize(size);
    return bytes;
}

// What a copy replacing by `replacement_of` writes for the characters
// `text`: each replaced, and each LF as CR LF.
inline std::string mapped_outside(const std::string& text, ReplacementOf replacement_of) {
    std::string outside;
    for (char c : text) {
        Replacement r = replacement_of(static_cast<unsigned char>(c));
        for (unsigned char i = 0; i < r.size; ++i) {
            if (r.text[i] == '\n') outside += '\r';
            outside += r.text[i];
        }
    }
    return outside;
}

// Every character the stream delivers, span by span, through the
// translation with every character as itself; each LF is put back alone.
inline std::string read_text(TextInput& in) {
    std::string written;
    std::vector<unsigned char> buffer;
    for (Span span = next_span(in); span.size > 0; span = next_span(in)) {
        buffer.resize(2 * span.size + kTranslationStoresPast);
        Translated done = translate(span.bytes, span.size, buffer.data(), buffer.size(), kUncounted, kItself);
        written.append(reinterpret_cast<const char*>(buffer.data()), done.bytes);
        take_span(in, done.consumed);
    }
    return without_crs_before_lfs(written);
}

// The characters that bytes written out hold: an LF and the CR before it
// are one.
inline std::size_t chars_in(const std::string& written) {
    std::size_t line_feeds = 0;
    for (char c : written) line_feeds += c == '\n' ? 1 : 0;
    return written.size() - line_feeds;
}

/*
 * Frames a text as an RTF document: three prologue lines, the text with its characters replaced
 * through a table built at compile time, and the brace that closes the group the first line opens.
 * Failures are not returned; callers ask the streams afterwards.
 */
#include "rtf/rtf_writer.h"

#include "textio/translation/utf8_translation.h"

#include <string_view>

namespace {

constexpr std::string_view kLine1 = "{\\rtf1\\mac\\ansicpg10000\\cocoartf102\n";
constexpr std::string_view kLine2Times = "{\\fonttbl\\f0\\froman\\fcharset77 Times-Roman;}\n";
constexpr std::string_view kLine2Courier = "{\\fonttbl\\f0\\froman\\fcharset77 Courier;}\n";
constexpr std::string_view kLine3 = "\\f0\\fs20\n";

constexpr Replacement spelled(std::string_view text) {
    Replacement r{};
    for (std::size_t i = 0; i < text.size(); ++i) r.text[i] = text[i];
    r.size = static_cast<unsigned char>(text.size());
    return r;
}

// The space after \tab, \par and \page ends the control word; without it, a letter that follows
// would join the word.
constexpr Replacement translation_of(unsigned char c) {
    constexpr char kHexDigits[] = "0123456789ABCDEF";
    switch (c) {
    case '\t': return spelled("\\tab ");
    case '\n': return spelled("\n\\par ");
    case '\f': return spelled("\\page ");
    case '\\': return spelled("\\\\");
    case '{': return spelled("\\{");
    case '}': return spelled("\\}");
    default: break;
    }
    // 32 to 127 are literal; everything else is a hex escape.
    if (c >= 32 && c <= 127) return Replacement{{static_cast<char>(c)}, 1};
    // The high digit comes first: 0x8E becomes \'8E.
    return Replacement{{'\\', '\'', kHexDigits[c >> 4], kHexDigits[c & 0x0F]}, 4};
}

}  // namespace

// Visible to other sources because the header declares it extern; unicode_text.cpp writes through
// it too.
constexpr CharMap kRtfCharacters = make_char_map(translation_of);
// The faces translate UTF-8 as it was read with it.
static_assert(translates_utf8(kRtfCharacters), "the map is one the UTF-8 translation takes");

void write_rtf_document(TextInput& in, TextOutput& out, FontFace font, const CopyHook* hook) {
    write_text(out, kLine1);
    write_text(out, font == FontFace::Courier ? kLine2Courier : kLine2Times);
    write_text(out, kLine3);
    copy_text(in, out, kRtfCharacters, hook);
    write_text(out, "}");
}

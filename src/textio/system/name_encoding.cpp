#include "textio/system/name_encoding.h"

#include "textio/charsets/utf16.h"
#include "textio/charsets/utf8.h"

namespace {

void append_utf16(std::u16string& out, char32_t code) {
    if (code < 0x10000) {
        out += static_cast<char16_t>(code);
    } else {
        out += static_cast<char16_t>(utf16_high_of(code));
        out += static_cast<char16_t>(utf16_low_of(code));
    }
}

// The code point of the sequence at utf8[at], and its length; a byte that
// begins no well-formed sequence is U+FFFD, one byte long. A surrogate on
// its own is well formed here: it is how an unpaired one is carried.
char32_t decode_at(std::string_view utf8, std::size_t at, std::size_t& length) {
    constexpr char32_t kReplacement = 0xFFFD;
    const auto* bytes = reinterpret_cast<const unsigned char*>(utf8.data()) + at;
    Utf8Lead lead = utf8_lead(bytes[0], true);
    length = 1;
    if (lead.length == 0 || at + lead.length > utf8.size()) return kReplacement;
    for (unsigned seen = 1; seen < lead.length; ++seen) {
        if (!utf8_continues(bytes[seen], lead, seen)) return kReplacement;
    }
    length = lead.length;
    return utf8_code(bytes, lead.length);
}

}  // namespace

std::string utf8_of_utf16(std::u16string_view utf16) {
    std::string out;
    out.reserve(utf16.size());
    for (std::size_t i = 0; i < utf16.size(); ++i) {
        char32_t unit = utf16[i];
        if (utf16_high_surrogate(unit) && i + 1 < utf16.size() && utf16_low_surrogate(utf16[i + 1])) {
            char32_t low = utf16[++i];
            append_utf8(out, utf16_pair_code(unit, low));
        } else {
            append_utf8(out, unit);
        }
    }
    return out;
}

std::u16string utf16_of_utf8(std::string_view utf8) {
    std::u16string out;
    out.reserve(utf8.size());
    for (std::size_t at = 0; at < utf8.size();) {
        std::size_t length = 0;
        append_utf16(out, decode_at(utf8, at, length));
        at += length;
    }
    return out;
}

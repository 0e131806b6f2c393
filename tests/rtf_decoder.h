// The text that a document's body encodes, under the writer's rules and
// nothing else: a control word for tab, line feed, form feed and the three
// escaped characters, an upper-case hex escape for every other byte outside
// 32 to 127 and for no other, and each other byte as itself. Each text has
// exactly one body that decodes, so a body that decodes to the text read is
// the one the rules write.
#pragma once

#include <string>

namespace rtf_decoder_detail {

inline bool starts_with(const std::string& text, std::size_t at, const char* prefix) {
    return text.compare(at, std::char_traits<char>::length(prefix), prefix) == 0;
}

inline int hex_value(char digit) {
    if (digit >= '0' && digit <= '9') return digit - '0';
    if (digit >= 'A' && digit <= 'F') return digit - 'A' + 10;
    return -1;
}

inline bool has_control_word(int c) { return c == '\t' || c == '\n' || c == '\f'; }

}  // namespace rtf_decoder_detail

// Decodes `body` into `text`; false where the body is not one that the
// rules write.
inline bool decode_rtf_body(const std::string& body, std::string* text) {
    using rtf_decoder_detail::starts_with;
    static const struct {
        const char* written;
        char stands_for;
    } kControls[] = {{"\r\n\\par ", '\n'}, {"\\tab ", '\t'}, {"\\page ", '\f'},
                     {"\\\\", '\\'},       {"\\{", '{'},     {"\\}", '}'}};
    text->clear();
    std::size_t at = 0;
    while (at < body.size()) {
        bool matched = false;
        for (const auto& control : kControls) {
            if (starts_with(body, at, control.written)) {
                *text += control.stands_for;
                at += std::char_traits<char>::length(control.written);
                matched = true;
                break;
            }
        }
        if (matched) continue;
        if (starts_with(body, at, "\\'")) {
            if (at + 4 > body.size()) return false;
            int high = rtf_decoder_detail::hex_value(body[at + 2]);
            int low = rtf_decoder_detail::hex_value(body[at + 3]);
            if (high < 0 || low < 0) return false;
            int c = high * 16 + low;
            if ((c >= 32 && c <= 127) || rtf_decoder_detail::has_control_word(c)) return false;
            *text += static_cast<char>(c);
            at += 4;
            continue;
        }
        auto byte = static_cast<unsigned char>(body[at]);
        if (byte < 32 || byte > 127 || byte == '\\' || byte == '{' || byte == '}') return false;
        *text += body[at++];
    }
    return true;
}

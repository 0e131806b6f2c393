// UTF-8's rules, in one place: which bytes begin a character and how long
// it is, which bytes go on it, and the bytes of a code point. Everything
// that reads or writes UTF-8 (names, messages, texts read as saved) uses
// these.
#pragma once

#include <string>

// The length of the character that a byte begins, and the range its second
// byte must be in, so that every character has its shortest form and none
// is past U+10FFFF; length 0 where the byte begins none (a continuation byte,
// C0, C1, F5 and above). A surrogate's three bytes begin no character,
// unless `surrogates` says they stand for a lone one, as in WTF-8.
struct Utf8Lead {
    unsigned length;
    unsigned char low;
    unsigned char high;
};

constexpr Utf8Lead utf8_lead(unsigned char byte, bool surrogates = false) {
    if (byte < 0x80) return {1, 0, 0};
    if (byte < 0xC2) return {0, 0, 0};
    if (byte < 0xE0) return {2, 0x80, 0xBF};
    if (byte == 0xE0) return {3, 0xA0, 0xBF};
    if (byte == 0xED) return {3, 0x80, static_cast<unsigned char>(surrogates ? 0xBF : 0x9F)};
    if (byte < 0xF0) return {3, 0x80, 0xBF};
    if (byte == 0xF0) return {4, 0x90, 0xBF};
    if (byte < 0xF4) return {4, 0x80, 0xBF};
    if (byte == 0xF4) return {4, 0x80, 0x8F};
    return {0, 0, 0};
}

// utf8_lead of every byte, as one load.
struct Utf8Leads {
    Utf8Lead of[256];
};
constexpr Utf8Leads make_utf8_leads() {
    Utf8Leads leads{};
    for (unsigned byte = 0; byte < 256; ++byte) leads.of[byte] = utf8_lead(static_cast<unsigned char>(byte));
    return leads;
}
inline constexpr Utf8Leads kUtf8Leads = make_utf8_leads();

// Whether `byte` goes on a character whose first byte gave `lead`, `seen`
// of its bytes so far.
constexpr bool utf8_continues(unsigned char byte, Utf8Lead lead, unsigned seen) {
    return seen == 1 ? byte >= lead.low && byte <= lead.high : (byte & 0xC0) == 0x80;
}

// The code point of a whole character of `length` bytes.
constexpr char32_t utf8_code(const unsigned char* bytes, unsigned length) {
    char32_t code = length == 1 ? bytes[0] : bytes[0] & (0x7Fu >> length);
    for (unsigned i = 1; i < length; ++i) code = (code << 6) | (bytes[i] & 0x3Fu);
    return code;
}

// Appends a code point's bytes (a surrogate's three, as WTF-8 carries it).
void append_utf8(std::string& out, char32_t code);

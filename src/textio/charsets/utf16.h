// UTF-16's rules, in one place beside UTF-8's (utf8.h): a code point past
// U+FFFF as a pair of surrogates, a high one then a low one, and the code
// point of such a pair. Names on Windows, texts saved in UTF-16 and RTF's
// Unicode escapes all use these.
#pragma once

constexpr bool utf16_high_surrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
constexpr bool utf16_low_surrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }
constexpr bool utf16_surrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDFFF; }

// The code point of a high surrogate followed by a low one.
constexpr char32_t utf16_pair_code(char32_t high, char32_t low) {
    return 0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00);
}

// The two halves of a code point past U+FFFF.
constexpr char32_t utf16_high_of(char32_t code) { return 0xD800 + ((code - 0x10000) >> 10); }
constexpr char32_t utf16_low_of(char32_t code) { return 0xDC00 + ((code - 0x10000) & 0x3FF); }

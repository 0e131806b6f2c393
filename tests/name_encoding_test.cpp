/*
 * Holds utf8_of_utf16 and utf16_of_utf8 to each other. Fixed pairs pin the exact bytes both ways,
 * and random UTF-16 must survive the trip there and back. Malformed UTF-8 is only decoded, since
 * its replacement characters cannot lead back to the bytes.
 */
#include "textio/system/name_encoding.h"

#include "test_random.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

TEST(NameEncoding, CarriesEveryUtf16NameAsUtf8) {
    const struct {
        std::u16string utf16;
        std::string utf8;
    } cases[] = {
        {u"notes.txt", "notes.txt"},
        {u"\u03A9mega.txt", "\xCE\xA9mega.txt"},
        {u"\u65E5\u672C\u8A9E", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E"},
        {u"\U0001F600.txt", "\xF0\x9F\x98\x80.txt"},
        {u"\u007F\u0080\u07FF\u0800\uFFFF", "\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF"},
        // Unpaired surrogates, which Windows names may hold: three bytes each.
        {std::u16string(1, u'\xD800') + u"a",
         "\xED\xA0\x80"
         "a"},
        {std::u16string(1, u'\xDFFF'), "\xED\xBF\xBF"},
        {std::u16string{u'\xDBFF', u'\xDBFF'}, "\xED\xAF\xBF\xED\xAF\xBF"},
        {u"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(utf8_of_utf16(c.utf16), c.utf8);
        // The way back must also take the three-byte form of a lone surrogate, which strict UTF-8
        // forbids: ED A0 80 gives D800, not three replacements.
        EXPECT_EQ(utf16_of_utf8(c.utf8), c.utf16);
    }
}

TEST(NameEncoding, GivesBackAnyUtf16Exactly) {
    std::uint32_t state = 11;
    for (int round = 0; round < 3000; ++round) {
        std::u16string name;
        for (int i = 0; i < round % 40; ++i) {
            next_random(state);
            // Mostly surrogates and the edges of the UTF-8 lengths.
            const char16_t kTelling[] = {0x41,   0x7F,   0x80,   0x7FF,  0x800,  0xD7FF, 0xD800,
                                         0xDBFF, 0xDC00, 0xDFFF, 0xE000, 0xFFFD, 0xFFFF};
            // Bit 16 of the state chooses: set, it takes a unit from the table; clear, the top 16
            // bits are the unit itself, which is therefore even.
            name += (state >> 16) % 2 ? kTelling[(state >> 8) % 13] : static_cast<char16_t>(state >> 16);
        }
        EXPECT_EQ(utf16_of_utf8(utf8_of_utf16(name)), name) << "round " << round;
    }
}

// Decoding goes on at the very next byte after a bad one, so E0 80 AF gives three replacements and
// the z after FF still comes through.
TEST(NameEncoding, TakesEachMalformedByteAsAReplacement) {
    const struct {
        std::string utf8;
        std::u16string utf16;
    } cases[] = {
        {"\x80", u"\uFFFD"},                                // a continuation alone
        {"\xC0\xAF", u"\uFFFD\uFFFD"},                      // an overlong slash
        {"\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},            // overlong in three bytes
        {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // past U+10FFFF
        {"\xE6\x97", u"\uFFFD\uFFFD"},                      // cut short
        {"a\xFFz", u"a\uFFFDz"},
    };
    for (const auto& c : cases) EXPECT_EQ(utf16_of_utf8(c.utf8), c.utf16);
}

}  // namespace

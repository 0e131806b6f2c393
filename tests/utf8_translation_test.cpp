#include "textio/translation/utf8_translation.h"

#include "rtf/rtf_writer.h"
#include "textio/charsets/decoder.h"
#include "textio/translation/translation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

// Characters of two and three bytes in UTF-8, each with its byte in Mac
// Roman.
struct Letter {
    const char* utf8;
    char mac_roman;
};
const Letter kLetters[] = {{"\xC3\xA9", '\x8E'},     {"\xC3\xA0", '\x88'},     {"\xC3\xBC", '\x9F'},
                           {"\xC2\xAB", '\xC7'},     {"\xC2\xA0", '\xCA'},     {"\xC3\xB1", '\x96'},
                           {"\xC3\x85", '\x81'},     {"\xC3\xBF", '\xD8'},     {"\xC5\x93", '\xCF'},
                           {"\xE2\x80\x99", '\xD5'}, {"\xE2\x80\x9C", '\xD2'}, {"\xE2\x80\x93", '\xD0'},
                           {"\xE2\x82\xAC", '\xDB'}, {"\xE2\x84\xA2", '\xAA'}};

// A text of plain pieces, in UTF-8 and as its Mac Roman, from a seed.
struct Plain {
    std::string utf8;
    std::string mac_roman;
};

Plain plain_text(std::size_t size, std::uint32_t seed) {
    const std::string ascii[] = {"word ", "\r\n", "\n", "\t", "{", "}", "\\", "x", std::string(70, 'p')};
    Plain text;
    std::uint32_t state = seed;
    while (text.utf8.size() < size) {
        state = state * 1103515245u + 12345u;
        unsigned pick = state >> 16;
        if (pick % 3 == 0) {
            const Letter& letter = kLetters[pick / 3 % (sizeof kLetters / sizeof kLetters[0])];
            text.utf8 += letter.utf8;
            text.mac_roman += letter.mac_roman;
        } else {
            const std::string& piece = ascii[pick / 3 % (sizeof ascii / sizeof ascii[0])];
            text.utf8 += piece;
            text.mac_roman += piece;
        }
    }
    return text;
}

// What a document's translation writes for Mac Roman text.
std::string document_of(const std::string& mac_roman) {
    std::vector<unsigned char> span(mac_roman.begin(), mac_roman.end());
    span.resize(mac_roman.size() + kTranslationReadsPast);
    std::vector<unsigned char> buffer(mac_roman.size() * kMostEncodedBytes + kTranslationStoresPast);
    Translated done = translate_with(ScanWidth::Bytes16, span.data(), mac_roman.size(), buffer.data(), SIZE_MAX,
                                     kUncounted, kRtfCharacters);
    EXPECT_EQ(done.consumed, mac_roman.size());
    return std::string(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(done.bytes));
}

// What the translation wrote of a span, and where it stopped.
struct Steps {
    std::string written;
    std::size_t consumed = 0;
    std::size_t line_feeds = 0;
    std::size_t high_bytes = 0;
};

// Translates the span in calls under the limits, each into a buffer of the
// size the limits and the promises call for, until it stops short of the
// limits; checks each call.
Steps translated_with(ScanWidth width, const std::string& text, std::size_t byte_limit, std::size_t char_limit) {
    // A byte that is no LF after the span, then what may be loaded past it.
    std::vector<unsigned char> span(text.begin(), text.end());
    span.resize(text.size() + kTranslationReadsPast, 'z');
    Steps steps;
    for (;;) {
        std::size_t left = text.size() - steps.consumed;
        std::size_t buffer_size = left * kMostEncodedBytes;
        if (byte_limit != SIZE_MAX) buffer_size = std::min(buffer_size, byte_limit + kTranslationOverrunBytes);
        if (char_limit != kUncounted) buffer_size = std::min(buffer_size, 2 * (char_limit + kTranslationOverrunChars));
        std::vector<unsigned char> buffer(buffer_size + kTranslationStoresPast);
        Utf8Translated done = translate_utf8_with(width, span.data() + steps.consumed, left, buffer.data(), byte_limit,
                                                  char_limit, kRtfCharacters, two_byte_letters(), three_byte_letters());
        std::string piece(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(done.bytes));
        EXPECT_LE(done.bytes, buffer_size);
        bool reached =
            done.bytes >= byte_limit || (char_limit != kUncounted && done.bytes - done.line_feeds > char_limit);
        steps.written += piece;
        steps.consumed += done.consumed;
        steps.line_feeds += done.line_feeds;
        steps.high_bytes += done.high_bytes;
        if (steps.consumed > 0 && steps.consumed < text.size()) {
            EXPECT_FALSE(text[steps.consumed - 1] == '\r' && text[steps.consumed] == '\n')
                << "stopped between a CR and its LF at " << steps.consumed;
        }
        if (!reached || done.consumed == 0) break;
    }
    return steps;
}

// The same with every width of chunk this processor can scan with.
Steps translated_in_steps(const std::string& text, std::size_t byte_limit, std::size_t char_limit) {
    Steps steps = translated_with(ScanWidth::Bytes16, text, byte_limit, char_limit);
    if (scan_width_available(ScanWidth::Bytes32)) {
        Steps wide = translated_with(ScanWidth::Bytes32, text, byte_limit, char_limit);
        EXPECT_EQ(wide.written, steps.written) << "the 32-byte scan differs from the 16-byte one";
        EXPECT_EQ(wide.consumed, steps.consumed);
    }
    return steps;
}

std::size_t count_of(const std::string& text, char c) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), c));
}

std::size_t count_high(const std::string& text) {
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }));
}

TEST(Utf8Translation, WritesPlainTextAsItsMacRomanIsWrittenUnderEveryLimit) {
    const std::size_t limits[] = {1, 7, 63, 64, 65, 500, 4096};
    for (std::uint32_t seed = 1; seed <= 12; ++seed) {
        Plain text = plain_text(seed * 1500, seed);
        std::string whole = document_of(text.mac_roman);
        Steps steps = translated_in_steps(text.utf8, SIZE_MAX, kUncounted);
        EXPECT_EQ(steps.written, whole) << "seed " << seed;
        EXPECT_EQ(steps.consumed, text.utf8.size());
        EXPECT_EQ(steps.line_feeds, count_of(text.mac_roman, '\n'));
        EXPECT_EQ(steps.high_bytes, count_high(text.utf8));
        for (std::size_t limit : limits) {
            EXPECT_EQ(translated_in_steps(text.utf8, limit, kUncounted).written, whole)
                << "seed " << seed << ", bytes " << limit;
            EXPECT_EQ(translated_in_steps(text.utf8, SIZE_MAX, limit).written, whole)
                << "seed " << seed << ", chars " << limit;
        }
    }
}

TEST(Utf8Translation, TakesALetterAtEveryOffsetOfTwoWindows) {
    // A letter of two bytes and one of three across each boundary of a window, a CR LF or an escape right
    // before it or after it.
    const std::string around[] = {"", "\r\n", "{"};
    for (std::size_t at = 0; at <= 2 * kWindow + 1; ++at) {
        for (const std::string& beside : around) {
            std::string head(at, 'a');
            std::string tail(3 * kWindow, 'b');
            for (const Letter& letter : {kLetters[0], kLetters[9]}) {
                std::string utf8 = head + beside + letter.utf8 + beside + tail;
                std::string mac_roman = head + beside + letter.mac_roman + beside + tail;
                EXPECT_EQ(translated_in_steps(utf8, SIZE_MAX, kUncounted).written, document_of(mac_roman))
                    << "at " << at << ", beside \"" << beside << "\", " << letter.utf8;
            }
        }
    }
}

TEST(Utf8Translation, StopsWhereTheDecoderMustReadWithTheCharacterBeforeWhatMayJoinIt) {
    // A text, and how much of it is taken: what a mark, a character of four
    // bytes or a stray byte may join is left with it; a character Mac Roman
    // lacks, a Ctrl-Z and a CR alone are left alone.
    struct Case {
        const char* text;
        std::size_t taken;
    };
    const Case cases[] = {
        {"abc\xCC\x81 z", 2},             // a mark after c
        {"ab\r\n\xCC\x81 z", 2},          // a mark after a line end
        {"ab\xC3\xA9\xCC\x81 z", 2},      // a mark after a letter
        {"ab{\xE2\x86\x92 z", 3},         // a character of three bytes Mac Roman lacks
        {"ab\xE2\x80\x99\xCC\x81 z", 2},  // a mark after one it has
        {"ab{\xF0\x9F\x99\x82 z", 2},     // a character of four bytes
        {"ab\xC3 z", 1},                  // a lead byte alone
        {"ab\x80 z", 1},                  // a byte that follows a lead
        {"ab\xD0\x96 z", 2},              // a letter Mac Roman lacks
        {"a\r\nb\xD0\x96\r\n z", 4},      // the same between line ends
        {"ab\x1A z", 2},                  // Ctrl-Z
        {"ab\r z", 2},                    // a CR alone
        {"ab\r", 2},                      // a CR that ends the span
        {"\xCC\x81 z", 0},                // a mark first
        {"a\xCC\x81 z", 0},
    };
    for (const Case& c : cases) {
        for (std::size_t before : {0, 1, 62, 63, 64, 65, 127, 128, 200}) {
            std::string text = std::string(before, 'p') + c.text + std::string(2 * kWindow, 'q');
            if (std::string(c.text) == "ab\r") text = std::string(before, 'p') + c.text;
            std::size_t taken = before + c.taken;
            // A mark first leaves the character before it too.
            if (c.taken == 0 && c.text[0] != 'a' && before > 0) taken = before - 1;
            if (c.taken == 0 && c.text[0] == 'a') taken = before;
            Steps steps = translated_in_steps(text, SIZE_MAX, kUncounted);
            EXPECT_EQ(steps.consumed, taken) << '"' << c.text << "\" after " << before;
            std::string taken_text = text.substr(0, steps.consumed);
            EXPECT_EQ(steps.written, document_of(taken_text)) << '"' << c.text << "\" after " << before;
            EXPECT_EQ(steps.line_feeds, count_of(taken_text, '\n')) << '"' << c.text << "\" after " << before;
            EXPECT_EQ(steps.high_bytes, count_high(taken_text)) << '"' << c.text << "\" after " << before;
        }
    }
}

}  // namespace

#include "as_saved.h"

#include "temp_files.h"
#include "test_random.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace {

// A document of `bytes` read as saved, with what its reading came to, made
// with the plain part of UTF-8 written without the decoder, or with all of
// it decoded before the copy.
struct Made {
    std::string document;
    ReadingOutcome reading;
    std::uint64_t lacked;
    std::uint64_t lacked_distinct;
    AfterText after;
    std::vector<LackedCount> listed;
};

Made make_document(const std::string& bytes, bool decode_first) {
    TempDir dir;
    std::string name = dir.write("in.txt", bytes);
    std::string document_name = dir.write("in.rtf", "");
    auto input = std::make_unique<SavedInput>();
    EXPECT_TRUE(open_text_input(input->in, name.c_str()));
    TextOutput out;
    EXPECT_EQ(create_text_output(out, document_name.c_str(), input_os(input->in)), CreateResult::Created);
    SavedReading how;
    how.decode_first = decode_first;
    AsSavedOutcome outcome = convert_as_saved(*input, out, FontFace::Times, how);
    close_text_output(out);
    close_text_input(input->in);
    EXPECT_FALSE(first_failure(outcome, out).failed);
    return Made{
        read_file(document_name), outcome.reading,
        outcome.lacked,           outcome.lacked_distinct,
        outcome.after_ctrl_z,     std::vector<LackedCount>(outcome.listed, outcome.listed + outcome.listed_count)};
}

// Where two documents first differ, with a little of each from there.
std::string first_difference(const std::string& a, const std::string& b) {
    std::size_t at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
    if (at == a.size() && at == b.size()) return "";
    return "at byte " + std::to_string(at) + ": \"" + a.substr(at, 40) + "\" against \"" + b.substr(at, 40) + "\"";
}

void expect_same_either_way(const std::string& bytes, const std::string& what) {
    Made first = make_document(bytes, true);
    Made plain = make_document(bytes, false);
    EXPECT_EQ(first_difference(plain.document, first.document), "") << what;
    const ReadingOutcome& a = plain.reading;
    const ReadingOutcome& b = first.reading;
    EXPECT_EQ(a.encoding, b.encoding) << what;
    EXPECT_EQ(a.found, b.found) << what;
    EXPECT_EQ(a.beyond_ascii, b.beyond_ascii) << what;
    EXPECT_EQ(a.contradicted_at, b.contradicted_at) << what;
    EXPECT_EQ(a.contradicted_line, b.contradicted_line) << what;
    EXPECT_EQ(a.stray_bytes, b.stray_bytes) << what;
    EXPECT_EQ(a.broken_bytes, b.broken_bytes) << what;
    EXPECT_EQ(a.first_broken, b.first_broken) << what;
    EXPECT_EQ(a.first_broken_line, b.first_broken_line) << what;
    EXPECT_EQ(a.ctrl_z, b.ctrl_z) << what;
    EXPECT_EQ(a.ctrl_z_at, b.ctrl_z_at) << what;
    EXPECT_EQ(a.ctrl_z_line, b.ctrl_z_line) << what;
    EXPECT_EQ(plain.lacked, first.lacked) << what;
    EXPECT_EQ(plain.lacked_distinct, first.lacked_distinct) << what;
    EXPECT_EQ(plain.after.bytes, first.after.bytes) << what;
}

// The plain text, which needs no decoder, ends before a character that can
// join what came before it, wherever that falls in its windows and its
// blocks; the decoder takes it from there.
TEST(AsSaved, PlainTextWithoutTheDecoderMakesTheSameDocument) {
    const std::string marks[] = {
        "\xCC\x81",          // U+0301, which joins an e
        "\xCC\xA3\xCC\x82",  // U+0323 U+0302, in canonical order
        "\xCC\x82\xCC\xA3",  // and not
        "\xE1\x85\xA1",      // a Hangul vowel, after U+1100
        "\xC5\x82",          // ł, which Mac Roman lacks
        "\xE2\x80\x99",      // a character of three bytes
        "\xF0\x9F\x98\x80",  // of four
        "\xE9",              // a stray byte
        "\xC3",              // a character cut short
        "\r",                // a CR alone
        "\x1A",              // a Ctrl-Z
        "\xD7\x90",          // a letter that runs right to left
        "\xE2\x80\xA9",      // the paragraph separator
    };
    const std::string before[] = {"e", "\xE1\x84\x80", "\xC3\xA9", "\r\n", "\n", "\\", "\t"};
    for (const std::string& mark : marks) {
        for (const std::string& starter : before) {
            for (std::size_t at : {0, 1, 61, 62, 63, 64, 65, 66, 127, 128, 200}) {
                std::string text(at, 'a');
                for (std::size_t i = 7; i < at; i += 9) text[i] = '\n';
                text += starter + mark + "xyz \xC3\xA0 b\r\nend";
                expect_same_either_way(text, "at " + std::to_string(at));
            }
        }
    }
}

// Texts of pieces at random, of each size, with the rare pieces at each
// rate per thousand, each the same either way.
void expect_random_texts_same_either_way(const std::vector<std::string>& common, const std::vector<std::string>& rare,
                                         std::initializer_list<std::size_t> sizes, std::uint32_t& state,
                                         const std::string& name) {
    for (std::size_t size : sizes) {
        for (unsigned per_thousand : {0u, 10u, 300u}) {
            std::string text;
            while (text.size() < size) {
                bool is_rare = next_random(state) % 1000 < per_thousand;
                const std::vector<std::string>& pieces = is_rare ? rare : common;
                text += pieces[(next_random(state) >> 8) % pieces.size()];
            }
            expect_same_either_way(text,
                                   name + std::to_string(size) + " bytes, " + std::to_string(per_thousand) + "/1000");
        }
    }
}

// Texts of every kind of character at random, long enough to cross blocks.
TEST(AsSaved, PlainTextWithoutTheDecoderMakesTheSameDocumentOfAnyText) {
    const std::vector<std::string> common = {"word ",    "a",        "\r\n", "\n", " ",  "\xC3\xA9", "\xC3\xA0",
                                             "\xC2\xAB", "\xC2\xA0", "{",    "\\", "\t", "\xD0\x96", "\xE2\x82\xAC"};
    const std::vector<std::string> rare = {
        "\xC5\x82",         "\xD0\x96",     "\xCC\x81", "\xCC\xA3", "\xE2\x80\x99", "\xE2\x80\xA9",
        "\xF0\x9F\x98\x80", "\xD7\x90",     "\r",       "\xE9",     "\xC3",         "\x80",
        "\xC2\xAD",         "\xE2\x80\xA8", "\x7F",     "\x0C"};
    std::uint32_t state = 40;
    expect_random_texts_same_either_way(common, rare, {100, 5000, 70000, 262150, 600000}, state, "");
    // Chinese and Japanese, with Mac Roman's characters of three bytes among
    // them, a letter that runs right to left, and what the decoder must
    // read; a line ends only among the rare.
    const std::vector<std::string> cjk = {
        "\xE6\x97\xA5", "\xE6\x9C\xAC", "\xE3\x81\x8B", "\xE2\x80\x9C", "\xE2\x80\x99", " ", "\xD7\x90", "a"};
    const std::vector<std::string> cjk_rare = {"\xE3\x82\x99", "\xE1\x86\xA8", "\xEF\xBB\xBF", "\xED\xA0\x80",
                                               "\xE0\x80\x80", "\xE3\x81",     "\xE9",         "\r\n"};
    expect_random_texts_same_either_way(cjk, cjk_rare, {5000, 262150, 600000}, state, "Japanese, ");
    // Text in which a block can be cut only between letters, and text in
    // which it cannot be cut at all: a mark after every letter.
    std::string cyrillic;
    while (cyrillic.size() < 300000) cyrillic += "\xD0\x96\xD0\xB0";
    expect_same_either_way(cyrillic + "\xCC\x81 end", "cut between letters");
    std::string kanji;
    while (kanji.size() < 300000) kanji += "\xE6\x97\xA5\xE6\x9C\xAC";
    expect_same_either_way(kanji + "\xE3\x82\x99 end", "cut between characters of three bytes");
    // Bytes above 127 in characters of three bytes, and in words of letters
    // of two, that outweigh the stray bytes, so that the text stays UTF-8,
    // but only when all are counted.
    std::string strays = "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E";
    strays += strays;
    for (int i = 0; i < 10; ++i) strays += " caf\xE9";
    expect_same_either_way(strays, "strays among characters of three bytes");
    std::string words;
    for (int i = 0; i < 20; ++i) words += "\xD0\x96 ";
    for (int i = 0; i < 5; ++i) words += " caf\xE9";
    expect_same_either_way(words, "strays among words of letters of two bytes");
    std::string marked;
    while (marked.size() < 300000) marked += "e\xCC\x81";
    expect_same_either_way(marked + " end", "no cut");
    expect_same_either_way(
        "\xEF\xBB\xBF"
        "caf\xC3\xA9\r\n",
        "a byte order mark");
    expect_same_either_way("caf\xC3\xA9 \xE9t\xE9 " + std::string(100000, 'x'), "read again");
    expect_same_either_way(
        "caf\xC3\xA9\x1A"
        "after",
        "a Ctrl-Z");
    expect_same_either_way("", "nothing");
    // More LFs than a lane of the count holds, then a byte that is no
    // character, whose line is told.
    expect_same_either_way(std::string(20000, '\n') + "\xC3\xA9\xC3x", "a line far down");
}

// Each of the first characters listed is counted each time it comes,
// whichever way it is written: a letter of two bytes, one of three, each
// again and again among others, in words and alone; those past the list
// are counted in the whole alone.
TEST(AsSaved, EachListedCharacterIsCountedEachTimeItComes) {
    // Twelve letters Mac Roman lacks, U+0416 on, then U+65E5 on, which
    // are listed in the order they first come.
    std::vector<std::string> letters;
    for (unsigned i = 0; i < 6; ++i) letters.push_back({'\xD0', static_cast<char>(0x96 + i)});
    for (unsigned i = 0; i < 6; ++i) letters.push_back({'\xE6', '\x97', static_cast<char>(0xA5 + i)});
    std::string text;
    std::vector<std::uint64_t> counts(letters.size());
    std::uint32_t state = 7;
    for (std::size_t i = 0; i < letters.size(); ++i) {
        text += letters[i];
        ++counts[i];
    }
    for (int i = 0; i < 5000; ++i) {
        std::size_t which = (next_random(state) >> 8) % letters.size();
        text += letters[which];
        ++counts[which];
        if (next_random(state) % 4 == 0) text += next_random(state) % 2 == 0 ? " " : ", ";
    }
    for (bool decode_first : {false, true}) {
        Made made = make_document(text, decode_first);
        ASSERT_EQ(made.listed.size(), 10u);
        for (std::size_t i = 0; i < made.listed.size(); ++i) {
            EXPECT_EQ(made.listed[i].count, counts[i]) << "listed " << i << ", decoded first: " << decode_first;
        }
        std::uint64_t all = 0;
        for (std::uint64_t count : counts) all += count;
        EXPECT_EQ(made.lacked, all);
        EXPECT_EQ(made.lacked_distinct, 12u);
    }
}

// A text read again in the fallback starts its escapes anew: the one made
// for U+0100 in the first reading is not what a byte that is no character
// gets in the second, though both are kept at the same place.
TEST(AsSaved, ReadingAgainWritesNoEscapeOfTheFirstReading) {
    Made made = make_document("\xC4\x80 \xE9\xE9\xE9\xE9 \x81", false);
    EXPECT_EQ(made.document,
              "{\\rtf1\\mac\\ansicpg10000\\cocoartf102\r\n"
              "{\\fonttbl\\f0\\froman\\fcharset77 Times-Roman;}\r\n"
              "\\f0\\fs20\r\n"
              "\\'80\\'DB \\'8E\\'8E\\'8E\\'8E \\u-3 ?}");
    EXPECT_EQ(made.reading.found, Found::Contradicted);
}

}  // namespace

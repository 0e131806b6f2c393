/*
 * Tests the two passes over a file's bytes: a survey of them all, from which the encoding is
 * chosen, then the decoding, which must meet the same bytes. `survey_of` and `decoded` feed the
 * bytes in blocks of a given size, so that a test can cut characters anywhere and still expect the
 * same text.
 */
#include "textio/charsets/decoding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<unsigned char> bytes_of(const std::string& text) {
    return std::vector<unsigned char>(text.begin(), text.end());
}

Survey survey_of(const std::vector<unsigned char>& bytes, std::size_t step) {
    Survey survey;
    // `step` must not be 0, or the loop would not advance; the last piece may be shorter than the
    // others.
    for (std::size_t at = 0; at < bytes.size(); at += step) {
        survey_bytes(survey, bytes.data() + at, std::min(step, bytes.size() - at));
    }
    finish_survey(survey);
    return survey;
}

// The file decoded in blocks of `step` bytes, each decoded to the place it
// was read at or before, as the input stream does.
std::string decoded(const std::vector<unsigned char>& bytes, std::size_t step, Reading reading, Decoder* out) {
    Survey survey = survey_of(bytes, step);
    Decoder decoder = decoder_for(encoding_for(survey, reading, Encoding::Windows1252), survey, nullptr);
    std::string text;
    // The bytes are put `kDecodeHeadroom` into the block and the text is written from its start,
    // so both share one buffer and the text has that much room to run ahead of the bytes.
    std::vector<unsigned char> block(step + kDecodeHeadroom);
    for (std::size_t at = 0; at < bytes.size(); at += step) {
        std::size_t size = std::min(step, bytes.size() - at);
        std::copy(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                  bytes.begin() + static_cast<std::ptrdiff_t>(at + size), block.begin() + kDecodeHeadroom);
        std::size_t made = decode_block(decoder, block.data() + kDecodeHeadroom, size, block.data());
        text.append(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(made));
    }
    block.assign(kDecodeHeadroom, 0);
    std::size_t last = finish_decoding(decoder, block.data());
    text.append(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(last));
    EXPECT_TRUE(same_bytes(decoder, survey));
    *out = decoder;
    return text;
}

TEST(Decoding, EveryCutOfTheBlocksGivesTheSameText) {
    // Characters of every length, cut by the ends of blocks of every size,
    // bytes that are no character among them (read as UTF-8 after a mark).
    const std::string utf8 =
        "\xEF\xBB\xBF"
        "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xC5\x81z\xE2\x82\xFF\xC3";
    // The length is given because the literal holds zero bytes. After the mark come C, é, the pair
    // D83D DE00, 0141, a D800 without its partner, and a; the x is half a unit and adds nothing to
    // the text.
    const std::string utf16 = std::string(
                                  "\xFE\xFF\x00"
                                  "C\x00\xE9\xD8\x3D\xDE\x00\x01\x41\xD8\x00\x00"
                                  "a",
                                  16) +
                              "x";
    // In the UTF-8 case the one likeness is L for C5 81. The 5 question marks are one for the
    // whole character F0 9F 98 80 and one for each of the bytes E2, 82, FF and C3.
    const struct {
        const char* label;
        std::string bytes;
        std::string text;
        std::uint64_t likenesses;
        std::uint64_t question_marks;
    } cases[] = {
        {"UTF-8 with its mark", utf8, "a\x8E\xDB?Lz????", 1, 5},
        {"UTF-16, odd", utf16, "C\x8E?L?a", 1, 2},
    };
    for (const auto& c : cases) {
        Decoder whole;
        std::string once = decoded(bytes_of(c.bytes), c.bytes.size(), Reading::Detect, &whole);
        EXPECT_EQ(once, c.text) << c.label;
        EXPECT_EQ(whole.likenesses, c.likenesses) << c.label;
        EXPECT_EQ(whole.question_marks, c.question_marks) << c.label;
        for (std::size_t step = 1; step < c.bytes.size(); ++step) {
            Decoder cut;
            EXPECT_EQ(decoded(bytes_of(c.bytes), step, Reading::Detect, &cut), once) << c.label << ", step " << step;
            EXPECT_EQ(cut.likenesses + cut.question_marks, whole.likenesses + whole.question_marks);
        }
    }
}

TEST(Decoding, AFileThatChangedIsNotTheOneSurveyed) {
    std::vector<unsigned char> before = bytes_of("caf\xC3\xA9 and more text than a word");
    std::vector<unsigned char> after = before;
    // This is the t of "than": the size stays the same and the bytes are still UTF-8, so only a
    // byte's value tells the files apart.
    after[20] = 'X';
    Survey survey = survey_of(before, 7);
    Decoder decoder = decoder_for(Encoding::Utf8, survey, nullptr);
    std::vector<unsigned char> block(after.size() + kDecodeHeadroom);
    std::copy(after.begin(), after.end(), block.begin() + kDecodeHeadroom);
    decode_block(decoder, block.data() + kDecodeHeadroom, after.size(), block.data());
    EXPECT_FALSE(same_bytes(decoder, survey));
}

TEST(Decoding, DetectsFromTheWholeFile) {
    // A mark decides alone, even before an FF, which UTF-8 never holds, or before half a UTF-16
    // unit. Without a mark, one E9 after 5000 letters and a valid é turns the whole file to the
    // fallback.
    const struct {
        std::string bytes;
        Encoding encoding;
    } cases[] = {
        {"plain", Encoding::AsWritten},
        {"caf\xC3\xA9", Encoding::Utf8},
        {std::string(5000, 'a') + "caf\xC3\xA9 \xE9", Encoding::Windows1252},
        {"\xFF\xFE"
         "a",
         Encoding::Utf16Le},
        {"\xFE\xFF", Encoding::Utf16Be},
        {"\xEF\xBB\xBF"
         "\xFF",
         Encoding::Utf8},
    };
    for (const auto& c : cases) {
        Survey survey = survey_of(bytes_of(c.bytes), 3);
        EXPECT_EQ(encoding_for(survey, Reading::Detect, Encoding::Windows1252), c.encoding) << c.bytes;
    }
}

}  // namespace

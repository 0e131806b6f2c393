#include "rtf/rtf_writer.h"

#include "expected_text.h"
#include "temp_files.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The document file written for `input`, byte for byte.
std::string convert(const std::string& input, FontFace font = FontFace::Times) {
    TempDir dir;
    std::string in_name = dir.write("in", input);
    TextInput in;
    TextOutput out;
    EXPECT_TRUE(open_text_input(in, in_name.c_str()));
    EXPECT_EQ(create_text_output(out, dir.path("in.rtf").c_str(), in), CreateResult::Created);
    write_rtf_document(in, out, font);
    close_text_output(out);
    EXPECT_EQ(take_write_failure(out), 0u);
    close_text_input(in);
    return read_file(dir.path("in.rtf"));
}

std::string translated(unsigned char c) {
    const Replacement& r = kRtfCharacters.given[c];
    return std::string(r.text, r.size);
}

TEST(RtfWriter, TranslatesEachKindOfCharacter) {
    const struct {
        unsigned char code;
        const char* written;
    } cases[] = {
        {'\t', "\\tab "}, {'\n', "\n\\par "}, {'\f', "\\page "}, {'\\', "\\\\"},  {'{', "\\{"},
        {'}', "\\}"},     {0, "\\'00"},       {8, "\\'08"},       {11, "\\'0B"},    {13, "\\'0D"},
        {26, "\\'1A"},    {31, "\\'1F"},      {' ', " "},         {'A', "A"},       {'|', "|"},
        {'~', "~"},       {127, "\x7f"},      {128, "\\'80"},     {233, "\\'E9"},   {255, "\\'FF"},
    };
    for (const auto& c : cases) EXPECT_EQ(translated(c.code), c.written) << "code " << int(c.code);
}

TEST(RtfWriter, EveryTranslationIsPrintableAsciiOrLineFeed) {
    for (int code = 0; code < 256; ++code) {
        for (char ch : translated(static_cast<unsigned char>(code))) {
            auto byte = static_cast<unsigned char>(ch);
            EXPECT_TRUE(byte == '\n' || (byte >= 32 && byte <= 127)) << "code " << code;
        }
    }
}

TEST(RtfWriter, WritesWholeDocuments) {
    const struct {
        const char* label;
        std::string input;
        std::string body;
    } cases[] = {
        {"empty", "", ""},
        {"braces and a line", "A{b}\nc", "A\\{b\\}\r\n\\par c"},
        {"CR LF is one line end", "a\r\nb", "a\r\n\\par b"},
        {"ends with a line feed", "x\n", "x\r\n\\par "},
        {"begins with a line feed", "\nx", "\r\n\\par x"},
        {"two line feeds", "a\n\nb", "a\r\n\\par \r\n\\par b"},
        {"tab and form feed", "a\tb\fc", "a\\tab b\\page c"},
        {"backslash", "C:\\dir", "C:\\\\dir"},
        {"lone CR", "a\rb", "a\\'0Db"},
        {"high bytes", "caf\xe9 \x80\xff", "caf\\'E9 \\'80\\'FF"},
        {"Ctrl-Z ends the input", "ab\x1a" "cd", "ab"},
    };
    for (const auto& c : cases) EXPECT_EQ(convert(c.input), kTimesPrologue + c.body + "}") << c.label;
}

TEST(RtfWriter, CourierChangesOnlyTheFontTable) {
    EXPECT_EQ(convert("", FontFace::Courier), kCourierPrologue + "}");
    EXPECT_EQ(convert("A{b}\nc", FontFace::Courier), kCourierPrologue + "A\\{b\\}\r\n\\par c}");
}

// The translation of `input` by the one-character table, as a file holds it.
std::string expected_body(const std::string& input) {
    std::string body;
    for (char ch : input) {
        for (char out : translated(static_cast<unsigned char>(ch))) {
            if (out == '\n') body += '\r';
            body += out;
        }
    }
    return body;
}

TEST(RtfWriter, TranslatesAtEveryPlaceInAStretchOfPlainText) {
    // Plain text goes through many bytes at a time: each kind of character is
    // put at each place of such a stretch, and next to its own kind.
    const std::string kinds = std::string("\n\t\f\\{}|~\x7f\x1f \x80\xff", 14) + '\0';
    std::string input;
    for (char kind : kinds) {
        for (std::size_t place = 0; place <= 40; ++place) {
            input += std::string(place, 'p') + kind + std::string(40 - place, 'q');
            input += std::string(place % 3 + 1, kind);
        }
    }
    EXPECT_EQ(convert(input), kTimesPrologue + expected_body(input) + "}");
}

TEST(RtfWriter, LongInputMatchesTheCharacterTable) {
    // Long enough to cross the read blocks and the writer's own stretches,
    // with every byte but the two that reading changes.
    std::string input;
    std::uint32_t state = 12345;
    while (input.size() < 300000) {
        state = state * 1103515245u + 12345u;
        auto byte = static_cast<unsigned char>(state >> 24);
        if (byte == 0x0D || byte == 0x1A) continue;
        // Long plain stretches too, so that runs cross every boundary.
        if (byte < 8) input.append(9000, 'p');
        input.push_back(static_cast<char>(byte));
    }
    EXPECT_EQ(convert(input), kTimesPrologue + expected_body(input) + "}");
}

}  // namespace

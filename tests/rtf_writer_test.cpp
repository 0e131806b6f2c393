#include "rtf/rtf_writer.h"

#include "expected_text.h"
#include "rtf_decoder.h"
#include "temp_files.h"
#include "test_random.h"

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
    EXPECT_EQ(create_text_output(out, dir.path("in.rtf").c_str(), input_os(in)), CreateResult::Created);
    write_rtf_document(in, out, font);
    close_text_output(out);
    EXPECT_FALSE(output_failed(out));
    close_text_input(in);
    return read_file(dir.path("in.rtf"));
}

// The body of a document in Times-Roman; "(no document)" where the
// document is not the prologue, a body and "}".
std::string body_of(const std::string& document) {
    const std::string& prologue = times_prologue();
    if (document.compare(0, prologue.size(), prologue) != 0 || document.size() == prologue.size() ||
        document.back() != '}') {
        return "(no document)";
    }
    return document.substr(prologue.size(), document.size() - prologue.size() - 1);
}

// The body written for one character.
std::string translated(unsigned char c) { return body_of(convert(std::string(1, static_cast<char>(c)))); }

// The text a body encodes by the writer's rules; "(not by the rules)" where
// it is not one that they write.
std::string decoded(const std::string& body) {
    std::string text;
    return decode_rtf_body(body, &text) ? text : "(not by the rules)";
}

TEST(RtfWriter, TranslatesEachKindOfCharacter) {
    const struct {
        unsigned char code;
        const char* written;
    } cases[] = {
        {'\t', "\\tab "}, {'\n', "\r\n\\par "}, {'\f', "\\page "}, {'\\', "\\\\"}, {'{', "\\{"},
        {'}', "\\}"},     {0, "\\'00"},         {8, "\\'08"},      {11, "\\'0B"},  {13, "\\'0D"},
        {27, "\\'1B"},    {31, "\\'1F"},        {' ', " "},        {'A', "A"},     {'|', "|"},
        {'~', "~"},       {127, "\x7f"},        {128, "\\'80"},    {233, "\\'E9"}, {255, "\\'FF"},
    };
    for (const auto& c : cases) EXPECT_EQ(translated(c.code), c.written) << "code " << int(c.code);
}

TEST(RtfWriter, EveryCharacterIsWrittenByTheRules) {
    for (int code = 0; code < 256; ++code) {
        // Ctrl-Z alone is an empty input.
        if (code == 0x1A) continue;
        EXPECT_EQ(decoded(translated(static_cast<unsigned char>(code))), std::string(1, static_cast<char>(code)))
            << "code " << code;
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
        {"Ctrl-Z ends the input",
         "ab\x1a"
         "cd",
         "ab"},
    };
    for (const auto& c : cases) EXPECT_EQ(convert(c.input), times_prologue() + c.body + "}") << c.label;
}

TEST(RtfWriter, CourierChangesOnlyTheFontTable) {
    EXPECT_EQ(convert("", FontFace::Courier), courier_prologue() + "}");
    EXPECT_EQ(convert("A{b}\nc", FontFace::Courier), courier_prologue() + "A\\{b\\}\r\n\\par c}");
}

TEST(RtfWriter, TranslatesAtEveryPlaceInAStretchOfPlainText) {
    // Literal text is copied many bytes at a time: each kind of character is
    // put at each offset of such a stretch, and next to its own kind.
    const std::string kinds = std::string("\n\t\f\\{}|~\x7f\x1f \x80\xff", 14) + '\0';
    std::string input;
    for (char kind : kinds) {
        for (std::size_t offset = 0; offset <= 40; ++offset) {
            input += std::string(offset, 'p') + kind + std::string(40 - offset, 'q');
            input += std::string(offset % 3 + 1, kind);
        }
    }
    EXPECT_EQ(decoded(body_of(convert(input))), input);
}

TEST(RtfWriter, LongInputMatchesTheCharacterTable) {
    // Long enough to cross the read blocks and the writer's own stretches,
    // with every byte but the two that reading changes.
    std::string input;
    std::uint32_t state = 12345;
    while (input.size() < 300000) {
        next_random(state);
        auto byte = static_cast<unsigned char>(state >> 24);
        if (byte == 0x0D || byte == 0x1A) continue;
        // Long literal stretches too, so that runs cross every boundary.
        if (byte < 8) input.append(9000, 'p');
        input.push_back(static_cast<char>(byte));
    }
    EXPECT_EQ(decoded(body_of(convert(input))), input);
}

}  // namespace

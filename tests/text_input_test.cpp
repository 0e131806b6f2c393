/*
 * Feeds known bytes to a TextInput and compares the text it delivers: a CR is dropped where an LF
 * follows it, and a Ctrl-Z ends the input or, on a device, may end just its own block. The bytes
 * come from a file, from queued blocks read as a pipe or a device, or from a callback. Each stream
 * is opened or attached first, and read_text then takes spans until it gets an empty one.
 */
#include "textio/streams/text_input.h"

#include "block_source.h"
#include "temp_files.h"
#include "test_maps.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>
#include <string>
#include <vector>

namespace {

std::string read_file_as_text(const std::string& bytes) {
    TempDir dir;
    std::string name = dir.write("in", bytes);
    TextInput in;
    EXPECT_TRUE(open_text_input(in, name.c_str()));
    std::string got = read_text(in);
    // A failed read also gives an empty span and so ends read_text quietly; this tells it from a
    // true end of input.
    EXPECT_FALSE(read_failed(in));
    close_text_input(in);
    return got;
}

std::string read_blocks(const std::vector<std::string>& blocks, StreamKind kind) {
    BlockSource source(blocks);
    EXPECT_TRUE(source.queued());
    TextInput in;
    attach_text_input(in, source.as(kind));
    return read_text(in);
}

// Holds no CR, LF or Ctrl-Z, so it only shifts what follows: filler(block - 1) + "\r\nz" puts the
// CR in the last byte of one read block and the LF in the first byte of the next.
std::string filler(std::size_t size) { return std::string(size, 'a'); }

TEST(TextInput, FollowsTheReadingRulesOnFiles) {
    const std::size_t block = kReadBlockSize;
    const struct {
        const char* label;
        std::string bytes;
        std::string read;
    } cases[] = {
        {"empty", "", ""},
        {"CR LF", "a\r\nb", "a\nb"},
        {"lone CR", "a\rb", "a\rb"},
        {"CR CR LF", "\r\r\n", "\r\n"},
        {"LF alone", "a\nb", "a\nb"},
        {"CR at the end", "x\r", "x\r"},
        {"Ctrl-Z ends the input",
         "ab\x1a"
         "c\r\n",
         "ab"},
        {"CR before Ctrl-Z", "a\r\x1a\n", "a\r"},
        {"every other byte", std::string("\0\x01\x7f\x80\xff\x1b", 6), std::string("\0\x01\x7f\x80\xff\x1b", 6)},
        {"CR LF at byte 4096", filler(4095) + "\r\nz", filler(4095) + "\nz"},
        {"CR LF across a read block", filler(block - 1) + "\r\nz", filler(block - 1) + "\nz"},
        {"CR LF starts a read block", filler(block) + "\r\nz", filler(block) + "\nz"},
        {"lone CR ends a read block", filler(block - 1) + "\rz", filler(block - 1) + "\rz"},
        {"CR ends the file at a block", filler(block - 1) + "\r", filler(block - 1) + "\r"},
        {"Ctrl-Z in a later block",
         filler(block + 10) + "\x1a"
                              "tail",
         filler(block + 10)},
    };
    for (const auto& c : cases) EXPECT_EQ(read_file_as_text(c.bytes), c.read) << c.label;
}

TEST(TextInput, KeepsTheCtrlZRuleOfEachKind) {
    // A CR that ends a block has to wait for the next block. In "device: Ctrl-Z ends its block",
    // `ab` is read and `cd` dropped; the CR after `ef` meets the next block's LF and goes; then a
    // Ctrl-Z first in its block ends the input before `ij`, which gives "abef\ngh".
    const struct {
        const char* label;
        StreamKind kind;
        std::vector<std::string> blocks;
        std::string read;
    } cases[] = {
        {"pipe: CR LF split", StreamKind::Pipe, {"a\r", "\nb"}, "a\nb"},
        {"pipe: CR then other", StreamKind::Pipe, {"a\r", "b"}, "a\rb"},
        {"pipe: CR last", StreamKind::Pipe, {"a", "\r"}, "a\r"},
        {"pipe: Ctrl-Z ends all",
         StreamKind::Pipe,
         {"ab\x1a"
          "cd",
          "ef"},
         "ab"},
        {"pipe: Ctrl-Z block", StreamKind::Pipe, {"a", "\x1a", "b"}, "a"},
        {"device: Ctrl-Z ends its block",
         StreamKind::Device,
         {"ab\x1a"
          "cd",
          "ef\r", "\ngh", "\x1a", "ij"},
         "abef\ngh"},
        {"device: Ctrl-Z first ends all",
         StreamKind::Device,
         {"\x1a"
          "ab",
          "cd"},
         ""},
        {"device: CR before Ctrl-Z meets LF",
         StreamKind::Device,
         {"a\r\x1a"
          "x",
          "\nb"},
         "a\nb"},
        {"device: held CR then Ctrl-Z", StreamKind::Device, {"a\r", "\x1a"}, "a\r"},
        {"device: end of input", StreamKind::Device, {"a", "b"}, "ab"},
    };
    for (const auto& c : cases) EXPECT_EQ(read_blocks(c.blocks, c.kind), c.read) << c.label;
}

TEST(TextInput, ReadsNothingAfterCtrlZOnAPipe) {
    BlockSource source({"ab\x1a", "later"});
    TextInput in;
    attach_text_input(in, os_describe(source.reader()));
    EXPECT_EQ(os_describe(source.reader()).kind, StreamKind::Pipe);
    EXPECT_EQ(read_text(in), "ab");
    // The end lasts: asking again must not read another block, or "later" would be gone from the
    // pipe below.
    EXPECT_EQ(next_span(in).size, 0u);
    EXPECT_EQ(source.unread(), std::vector<std::string>{"later"});
}

TEST(TextInput, DropsTheCrOfEachCrLfAtAnyOffset) {
    // Text between line ends moves many bytes at a time, so a CR LF, a lone
    // CR and runs of them are put at every offset of a stretch.
    std::string bytes;
    std::string text;
    for (std::size_t offset = 0; offset <= 40; ++offset) {
        std::string before(offset, 'a');
        std::string after(40 - offset, 'b');
        // The run "\r\r\n\n" gives "\r\n\n": its first CR stays, its second goes with the LF after
        // it, and the last LF stands alone. At offset 0 `before` is empty, so the lone CR joins
        // that run and two CRs stay.
        bytes += before + "\r\n" + after + "\r" + before + "\r\r\n\n" + after;
        text += before + "\n" + after + "\r" + before + "\r\n\n" + after;
    }
    EXPECT_EQ(read_file_as_text(bytes), text);
}

// A source's text is its own to end: the stream keeps its CR rule over it,
// and takes a Ctrl-Z in it as any other byte.
TEST(TextInput, ReadsASourcesTextAsItComes) {
    struct Blocks {
        std::vector<std::string> left;
        // Up to 16 bytes of text fit between the two margins. The same storage serves each call,
        // so a block's bytes last only until the next one is asked for.
        unsigned char buffer[kRoomBeforeBlock + 16 + kRoomAfterBlock] = {};
        static SourceBlock next(void* state) {
            auto& blocks = *static_cast<Blocks*>(state);
            std::string next = blocks.left.front();
            blocks.left.erase(blocks.left.begin());
            unsigned char* at = blocks.buffer + kRoomBeforeBlock;
            std::copy(next.begin(), next.end(), at);
            // End comes together with the last bytes, not after them. The empty third block says
            // More, so it must not be taken for the end.
            return SourceBlock{at, next.size(), blocks.left.empty() ? SourceStatus::End : SourceStatus::More,
                               OsFailure::Other};
        }
    } blocks{{"a\r", "\nb\x1a", "", "c\r"}};
    TextInput in;
    attach_text_input(in, OsStream{});
    read_through(in, TextSource{&Blocks::next, &blocks});
    // The literal is split because `c` is a hexadecimal digit and would be taken into the \x1a
    // escape. The final CR has nothing after it, so it stays.
    EXPECT_EQ(read_text(in),
              "a\nb\x1a"
              "c\r");
    EXPECT_FALSE(read_failed(in));
}

TEST(TextInput, OpensOnlyFilesThatCanBeRead) {
    TempDir dir;
    TextInput in;
    EXPECT_FALSE(open_text_input(in, dir.path("missing").c_str()));
    // POSIX open accepts a folder for reading, as the next test relies on, so the refusal has to
    // come from open_text_input.
    EXPECT_FALSE(open_text_input(in, dir.path("").c_str())) << "a directory";
}

TEST(TextInput, AFailedReadEndsTheInputAndIsKept) {
    TempDir dir;
    int fd = open(dir.path("").c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_NE(fd, -1);
    TextInput in;
    attach_text_input(in, os_describe(fd));
    EXPECT_EQ(next_span(in).size, 0u);
    EXPECT_TRUE(read_failed(in));
    EXPECT_EQ(read_failure(in), OsFailure::Folder);
    close_text_input(in);
}

}  // namespace

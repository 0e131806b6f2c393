/*
 * Copies text from a TextInput to a TextOutput through a character map and compares the bytes that
 * come out with a plain, character-by-character working of the same rules: read_by_the_rules for
 * the reading side, then mapped_outside for replacements and line ends. The inputs are
 * pseudo-random but seeded. They come from files or from queued blocks read as a pipe or a device,
 * and go to files or to a socket that keeps each write apart.
 */
#include "textio/streams/text_copy.h"

#include "block_source.h"
#include "reading_rules.h"
#include "temp_files.h"
#include "test_maps.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// The output gets a folder of its own, so it cannot be the caller's input. Failure is asked about
// after the close, because bytes still held are written only then and can fail there.
std::string copied_to_file(const std::string& input_path, const CharMap& map) {
    TempDir dir;
    TextInput in;
    TextOutput out;
    EXPECT_TRUE(open_text_input(in, input_path.c_str()));
    EXPECT_EQ(create_text_output(out, dir.path("out").c_str(), input_os(in)), CreateResult::Created);
    copy_text(in, out, map, nullptr);
    close_text_output(out);
    EXPECT_FALSE(output_failed(out));
    close_text_input(in);
    return read_file(dir.path("out"));
}

TEST(TextCopy, WritesWhatReadingEachCharacterGivesFromFiles) {
    // Sizes around the read blocks and the pieces a document is written in.
    const std::size_t sizes[] = {
        0, 1, 15, 16, 63, 64, 65, 1000, kReadBlockSize - 1, kReadBlockSize + 1, kFilePieceBytes / 3 + 17};
    TempDir dir;
    for (const NamedMap& m : kNamedMaps) {
        std::uint32_t seed = 1;
        for (std::size_t size : sizes) {
            for (bool with_ctrl_z : {false, true}) {
                std::string bytes = mixed_bytes(size, seed++, with_ctrl_z);
                std::string path = dir.write("in", bytes);
                EXPECT_EQ(copied_to_file(path, *m.map), mapped_outside(read_by_the_rules(bytes), m.replacement_of))
                    << m.name << ", " << size << " bytes" << (with_ctrl_z ? ", Ctrl-Z" : "");
            }
        }
    }
}

TEST(TextCopy, FollowsTheRulesOfEachKindAcrossBlocks) {
    const StreamKind kinds[] = {StreamKind::Pipe, StreamKind::Device};
    for (const NamedMap& m : kNamedMaps) {
        for (StreamKind kind : kinds) {
            for (std::uint32_t seed = 1; seed <= 40; ++seed) {
                // Cuts at every distance, CR LF split across them included.
                std::string bytes = mixed_bytes(3000, seed, true);
                std::vector<std::string> blocks;
                // Seed 1 cuts 2, 7, 22, 67, 202, then 93 bytes: 202 * 3 is 606, which leaves 92
                // over 257, plus 1. A cut is never 0, so no block is empty, and `at` moves by the
                // old cut before the next is worked out.
                for (std::size_t at = 0, cut = seed % 7 + 1; at < bytes.size(); at += cut, cut = cut * 3 % 257 + 1)
                    blocks.push_back(bytes.substr(at, cut));

                BlockSource source(blocks);
                ASSERT_TRUE(source.queued());
                TextInput in;
                attach_text_input(in, source.as(kind));
                ReadByTheRules expected = read_by_the_rules(blocks, kind);

                TempDir dir;
                TextOutput out;
                ASSERT_EQ(create_text_output(out, dir.path("out").c_str(), OsStream{}), CreateResult::Created);
                copy_text(in, out, *m.map, nullptr);
                close_text_output(out);
                EXPECT_FALSE(output_failed(out));
                EXPECT_EQ(read_file(dir.path("out")), mapped_outside(expected.text, m.replacement_of))
                    << m.name << ", seed " << seed;
                // Equal text is not enough: a copy that read on past the Ctrl-Z ending the input
                // could write the same file, yet take blocks that should still be waiting.
                EXPECT_EQ(source.unread().size(), expected.unread_blocks) << m.name << ", seed " << seed;
            }
        }
    }
}

TEST(TextCopy, StandardStreamsWriteBlocksOfCharacters) {
    // Every write of a standard stream is one message on this socket: each
    // must hold exactly 4096 characters, counted before LF becomes CR LF,
    // but the last, however the replacements fall across the block edges.
    TempDir dir;
    for (std::uint32_t seed = 1; seed <= 6; ++seed) {
        std::string bytes = mixed_bytes(9000 + seed * 1111, seed, false);
        std::string path = dir.write("in", bytes);
        int fds[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET, 0, fds), 0);
        TextInput in;
        ASSERT_TRUE(open_text_input(in, path.c_str()));
        TextOutput out;
        attach_text_output(out, os_describe(fds[1]), OutputMode::StandardBlocks);
        // An `a` becomes four characters and seven bytes, a `b` none, so a block edge can fall
        // inside a replacement.
        copy_text(in, out, kOddly, nullptr);
        flush_text_output(out);
        EXPECT_FALSE(output_failed(out));
        close_text_input(in);
        // Lets the loop below end: once the queued messages are taken, recv returns 0 instead of
        // waiting. Nothing is received until the copy is done, so the whole output has to fit in
        // the socket's buffer.
        shutdown(fds[1], SHUT_WR);

        std::string all;
        std::vector<std::size_t> block_chars;
        char message[65536];
        for (ssize_t got; (got = recv(fds[0], message, sizeof message, 0)) > 0;) {
            std::string block(message, static_cast<std::size_t>(got));
            block_chars.push_back(chars_in(block));
            all += block;
        }
        close(fds[0]);
        close(fds[1]);
        EXPECT_EQ(all, mapped_outside(read_by_the_rules(bytes), test_maps::oddly)) << "seed " << seed;
        // With at least three blocks, two or more full ones are compared, and back() has an
        // element.
        ASSERT_GT(block_chars.size(), 2u);
        for (std::size_t i = 0; i + 1 < block_chars.size(); ++i) EXPECT_EQ(block_chars[i], kStandardBlockChars);
        EXPECT_LE(block_chars.back(), kStandardBlockChars);
    }
}

}  // namespace

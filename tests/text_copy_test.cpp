#include "textio/text_copy.h"

#include "block_source.h"
#include "temp_files.h"
#include "test_maps.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

struct NamedMap {
    const char* name;
    const CharMap* map;
};
const NamedMap kMaps[] = {{"itself", &kItself}, {"oddly", &kOddly}, {"too long", &kTooLong}};

// Bytes of every kind that matters, mostly plain, with stretches of plain
// text of every length; Ctrl-Z only when asked.
std::string mixed_bytes(std::size_t size, std::uint32_t seed, bool with_ctrl_z) {
    const std::string kinds = "\r\n\r\n\r\rabcde\t\\{}\x7f\x80\xff\x01";
    std::string bytes;
    std::uint32_t state = seed;
    while (bytes.size() < size) {
        state = state * 1103515245u + 12345u;
        unsigned pick = state >> 16;
        if (pick % 4 == 0) {
            bytes.append(pick % 97, 'p');
        } else if (pick % 509 == 0 && with_ctrl_z) {
            bytes += '\x1a';
        } else {
            bytes += kinds[pick % kinds.size()];
        }
    }
    bytes.resize(size);
    return bytes;
}

// What the copy must write: each character that reading one at a time
// delivers, replaced.
std::string expected_copy(TextInput& in, const CharMap& map) {
    std::string text;
    for (int c; (c = read_char(in)) != kEndOfInput;) text += static_cast<char>(c);
    return mapped_outside(text, map);
}

std::string copied_to_file(const std::string& input_path, const CharMap& map) {
    TempDir dir;
    TextInput in;
    TextOutput out;
    EXPECT_TRUE(open_text_input(in, input_path.c_str()));
    EXPECT_EQ(create_text_output(out, dir.path("out").c_str(), in), CreateResult::Created);
    copy_mapped(in, out, map);
    close_text_output(out);
    EXPECT_EQ(take_write_failure(out), 0u);
    close_text_input(in);
    return read_file(dir.path("out"));
}

std::string expected_from_file(const std::string& input_path, const CharMap& map) {
    TextInput in;
    EXPECT_TRUE(open_text_input(in, input_path.c_str()));
    std::string expected = expected_copy(in, map);
    close_text_input(in);
    return expected;
}

TEST(TextCopy, WritesWhatReadingEachCharacterGivesFromFiles) {
    // Sizes around the read blocks and the pieces a document is written in.
    const std::size_t sizes[] = {0, 1, 15, 16, 63, 64, 65, 1000, kReadBlockSize - 1, kReadBlockSize + 1,
                                 kFilePieceBytes / 3 + 17};
    TempDir dir;
    for (const NamedMap& m : kMaps) {
        std::uint32_t seed = 1;
        for (std::size_t size : sizes) {
            for (bool with_ctrl_z : {false, true}) {
                std::string path = dir.write("in", mixed_bytes(size, seed++, with_ctrl_z));
                EXPECT_EQ(copied_to_file(path, *m.map), expected_from_file(path, *m.map))
                    << m.name << ", " << size << " bytes" << (with_ctrl_z ? ", Ctrl-Z" : "");
            }
        }
    }
}

TEST(TextCopy, TellsTheMapsThatFitOneMove) {
    EXPECT_TRUE(kItself.fits_one_move);
    EXPECT_TRUE(kOddly.fits_one_move);
    EXPECT_FALSE(kTooLong.fits_one_move);
}

TEST(TextCopy, FollowsTheRulesOfEachKindAcrossBlocks) {
    const StreamKind kinds[] = {StreamKind::Pipe, StreamKind::Device};
    for (const NamedMap& m : kMaps) {
        for (StreamKind kind : kinds) {
            for (std::uint32_t seed = 1; seed <= 40; ++seed) {
                // Cuts at every distance, CR LF split across them included.
                std::string bytes = mixed_bytes(3000, seed, true);
                std::vector<std::string> blocks;
                for (std::size_t at = 0, cut = seed % 7 + 1; at < bytes.size(); at += cut, cut = cut * 3 % 257 + 1)
                    blocks.push_back(bytes.substr(at, cut));

                BlockSource for_copy(blocks);
                BlockSource for_reference(blocks);
                ASSERT_TRUE(for_copy.queued() && for_reference.queued());
                TextInput in;
                TextInput reference;
                attach_text_input(in, for_copy.reader());
                attach_text_input(reference, for_reference.reader());
                in.os.kind = reference.os.kind = kind;

                TempDir dir;
                TextOutput out;
                ASSERT_EQ(create_text_output(out, dir.path("out").c_str(), TextInput{}), CreateResult::Created);
                copy_mapped(in, out, *m.map);
                close_text_output(out);
                EXPECT_EQ(take_write_failure(out), 0u);
                EXPECT_EQ(read_file(dir.path("out")), expected_copy(reference, *m.map)) << m.name << ", seed " << seed;
                EXPECT_EQ(for_copy.unread().size(), for_reference.unread().size()) << m.name << ", seed " << seed;
            }
        }
    }
}

// The characters that `bytes` written out hold: an LF and the CR before it
// are one.
std::size_t chars_in(const std::string& bytes) {
    std::size_t line_feeds = 0;
    for (char ch : bytes) line_feeds += ch == '\n' ? 1 : 0;
    return bytes.size() - line_feeds;
}

TEST(TextCopy, StandardStreamsWriteBlocksOfCharacters) {
    // Every write of a standard stream is one message on this socket: each
    // must hold exactly 4096 characters, counted before LF becomes CR LF,
    // but the last, however the replacements fall across the block edges.
    TempDir dir;
    for (std::uint32_t seed = 1; seed <= 6; ++seed) {
        std::string path = dir.write("in", mixed_bytes(9000 + seed * 1111, seed, false));
        int fds[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET, 0, fds), 0);
        TextInput in;
        ASSERT_TRUE(open_text_input(in, path.c_str()));
        TextOutput out;
        attach_text_output(out, fds[1], Gathering::StandardBlocks);
        copy_mapped(in, out, kOddly);
        flush_text_output(out);
        EXPECT_EQ(take_write_failure(out), 0u);
        close_text_input(in);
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
        EXPECT_EQ(all, expected_from_file(path, kOddly)) << "seed " << seed;
        ASSERT_GT(block_chars.size(), 2u);
        for (std::size_t i = 0; i + 1 < block_chars.size(); ++i) EXPECT_EQ(block_chars[i], kStandardBlockChars);
        EXPECT_LE(block_chars.back(), kStandardBlockChars);
    }
}

}  // namespace

#include "textio/streams/text_output.h"

#include "temp_files.h"
#include "textio/streams/text_input.h"
#include "textio/translation/translation.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

std::string written_to_file(const std::string& text) {
    TempDir dir;
    TextOutput out;
    EXPECT_EQ(create_text_output(out, dir.path("out").c_str(), OsStream{}), CreateResult::Created);
    write_text(out, text);
    close_text_output(out);
    EXPECT_FALSE(output_failed(out));
    return read_file(dir.path("out"));
}

// A pipe whose far end can be looked at without waiting.
struct Pipe {
    int reader = -1;
    int writer = -1;
    Pipe() {
        int fds[2];
        EXPECT_EQ(pipe(fds), 0);
        reader = fds[0];
        writer = fds[1];
        fcntl(reader, F_SETFL, O_NONBLOCK);
    }
    ~Pipe() {
        close(reader);
        close(writer);
    }
    std::string arrived() { return drain(reader); }
};

std::string line_ends(std::size_t count) {
    std::string bytes;
    while (count-- > 0) bytes += "\r\n";
    return bytes;
}

TEST(TextOutput, WritesEachLineFeedAsCrLf) {
    const struct {
        std::string text;
        std::string bytes;
    } cases[] = {
        {"x\n", "x\r\n"},
        {"\r\n", "\r\r\n"},
        {"\n\n", "\r\n\r\n"},
        {"a\x1a"
         "b",
         "a\x1a"
         "b"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(written_to_file(c.text), c.bytes);
}

TEST(TextOutput, WritesALineFeedAtAnyPlaceAsCrLf) {
    // Text between line feeds moves many bytes at a time.
    std::string text;
    std::string bytes;
    for (std::size_t offset = 0; offset <= 40; ++offset) {
        std::string before(offset, 'a');
        std::string after(40 - offset, 'b');
        text += before + "\n" + after + "\n\n" + before;
        bytes += before + "\r\n" + after + "\r\n\r\n" + before;
    }
    EXPECT_EQ(written_to_file(text), bytes);
}

TEST(TextOutput, StandardBlocksCountCharactersBeforeTranslation) {
    Pipe pipe;
    TextOutput out;
    attach_text_output(out, os_describe(pipe.writer), OutputMode::StandardBlocks);
    // 4096 characters, the last an LF: the block is full but nothing more came.
    write_text(out, std::string(4095, 'a') + "\n");
    EXPECT_EQ(pipe.arrived(), "");
    write_text(out, "b");
    EXPECT_EQ(pipe.arrived(), std::string(4095, 'a') + "\r\n");
    write_text(out, std::string(5000, '\n'));
    EXPECT_EQ(pipe.arrived(), "b" + line_ends(4095));
    flush_text_output(out);
    EXPECT_EQ(pipe.arrived(), line_ends(905));
    EXPECT_FALSE(output_failed(out));
}

TEST(TextOutput, DeviceHoldsNothingBackAfterAWrite) {
    // Each write is one message on this socket: a device still gets blocks
    // of 4096 characters, counted afresh after each write is sent.
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET, 0, fds), 0);
    TextOutput out;
    attach_text_output(out, os_describe(fds[1]), OutputMode::Device);
    auto next_write = [&] {
        char message[16384];
        ssize_t got = recv(fds[0], message, sizeof message, MSG_DONTWAIT);
        return got < 0 ? std::string("(none)") : std::string(message, static_cast<std::size_t>(got));
    };
    write_text(out, "one\n");
    EXPECT_EQ(next_write(), "one\r\n");
    write_text(out, std::string(10000, 'z'));
    EXPECT_EQ(next_write(), std::string(4096, 'z'));
    EXPECT_EQ(next_write(), std::string(4096, 'z'));
    EXPECT_EQ(next_write(), std::string(1808, 'z'));
    EXPECT_EQ(next_write(), "(none)");
    close(fds[0]);
    close(fds[1]);
}

// Standard output into a pipe whose reader has gone: every write fails.
struct BrokenPipe {
    int writer = -1;
    void (*sigpipe)(int) = nullptr;
    BrokenPipe() {
        int fds[2];
        EXPECT_EQ(pipe(fds), 0);
        close(fds[0]);
        writer = fds[1];
        sigpipe = signal(SIGPIPE, SIG_IGN);
    }
    ~BrokenPipe() {
        close(writer);
        signal(SIGPIPE, sigpipe);
    }
};

TEST(TextOutput, AFailedWriteStopsTheStreamUntilCleared) {
    BrokenPipe broken;
    TextOutput out;
    attach_text_output(out, os_describe(broken.writer), OutputMode::StandardBlocks);
    // Held whole, nothing fails yet.
    write_text(out, "small");
    EXPECT_FALSE(output_failed(out));
    EXPECT_EQ(bytes_handed(out), 5u);
    // The block that is sent fails: nothing reached the system, and what
    // comes next is dropped, not counted.
    write_text(out, std::string(5000, 'b'));
    EXPECT_TRUE(output_failed(out));
    EXPECT_EQ(bytes_settled(out), 0u);
    std::uint64_t handed = bytes_handed(out);
    write_text(out, "dropped");
    EXPECT_EQ(bytes_handed(out), handed);
    // Cleared, the stream takes output again, with nothing held.
    clear_output_failure(out);
    EXPECT_FALSE(output_failed(out));
    EXPECT_EQ(bytes_settled(out), handed);
    write_text(out, "next");
    EXPECT_FALSE(output_failed(out));
    flush_text_output(out);
    EXPECT_TRUE(output_failed(out));
    EXPECT_EQ(bytes_handed(out) - bytes_settled(out), 4u);
}

TEST(TextOutput, ADeviceFailsAtTheWriteItself) {
    int full = open("/dev/full", O_WRONLY);
    ASSERT_NE(full, -1);
    TextOutput out;
    attach_text_output(out, os_describe(full), OutputMode::Device);
    write_text(out, "lost");
    EXPECT_TRUE(output_failed(out));
    clear_output_failure(out);
    close_text_output(out);
    EXPECT_FALSE(output_failed(out));
}

TEST(TextOutput, AFailedCloseIsAFailure) {
    TextOutput out;
    int fd = open("/dev/null", O_WRONLY);
    ASSERT_NE(fd, -1);
    attach_text_output(out, os_describe(fd), OutputMode::StandardBlocks);
    write_text(out, "x");
    ASSERT_EQ(close(fd), 0);  // the stream's own close now fails
    close_text_output(out);
    EXPECT_TRUE(output_failed(out));
}

TEST(TextOutput, AFileIsWrittenInWholePiecesWithBufferAlwaysLeft) {
    // A producer writing into the available buffer, in steps of every size: nothing
    // reaches the file until a whole piece is held, then exactly a piece.
    TempDir dir;
    TextOutput out;
    ASSERT_EQ(create_text_output(out, dir.path("out").c_str(), OsStream{}), CreateResult::Created);
    std::size_t total = 0;
    for (std::size_t step = 1; total < kFilePieceBytes + 5000; step = step * 7 % 997 + 1) {
        AvailableBuffer buffer = available_buffer(out);
        ASSERT_GE(buffer.bytes, 1u);
        std::size_t put = std::min(step, buffer.bytes + kTranslationOverrunBytes);
        std::memset(buffer.at, 'p', put + kTranslationStoresPast);
        commit_output(out, Filled{put, 0});
        total += put;
        ASSERT_EQ(std::filesystem::file_size(dir.path("out")), total >= kFilePieceBytes ? kFilePieceBytes : 0) << total;
    }
    close_text_output(out);
    EXPECT_EQ(read_file(dir.path("out")), std::string(total, 'p'));
}

TEST(TextOutput, StandardBlocksOfferRoomThatHolds) {
    // A producer writing line ends, two bytes a character, into the
    // available buffer, as far past its room as the translation may go:
    // the room offered holds it (the sanitizers see any byte beyond), and
    // blocks of 4096 characters go out whole.
    Pipe pipe;
    TextOutput out;
    attach_text_output(out, os_describe(pipe.writer), OutputMode::StandardBlocks);
    std::string arrived;
    std::size_t total = 0;
    for (std::size_t step = 1; total < 3 * kStandardBlockChars; step = step * 7 % 997 + 1) {
        AvailableBuffer buffer = available_buffer(out);
        ASSERT_GE(buffer.bytes, 2u);
        ASSERT_GE(buffer.chars, 1u);
        std::memset(buffer.at, 'z', buffer.bytes + kTranslationOverrunBytes + kTranslationStoresPast);
        std::size_t chars =
            std::min({step, buffer.chars + kTranslationOverrunChars, (buffer.bytes + kTranslationOverrunBytes) / 2});
        for (std::size_t i = 0; i < chars; ++i) std::memcpy(buffer.at + 2 * i, "\r\n", 2);
        commit_output(out, Filled{2 * chars, chars});
        total += chars;
        arrived += pipe.arrived();
        ASSERT_EQ(arrived, line_ends(arrived.size() / 2));
        ASSERT_EQ(arrived.size() % (2 * kStandardBlockChars), 0u);
    }
    flush_text_output(out);
    EXPECT_EQ(arrived + pipe.arrived(), line_ends(total));
    EXPECT_FALSE(output_failed(out));
}

TEST(TextOutput, AConsoleGetsWholeCharactersInEachWrite) {
    // A console takes text, converted a write at a time: a line longer
    // than a block goes in writes that each end on a whole UTF-8
    // character, with every byte there once. Each write is one message on
    // this socket.
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET, 0, fds), 0);
    OsStream console = os_describe(fds[1]);
    console.kind = StreamKind::Device;
    console.console = true;
    TextOutput out;
    attach_text_output(out, console, OutputMode::Device);
    std::string line = "Could not open ";
    for (int i = 0; i < 3000; ++i) line += i % 3 == 0 ? "\xce\xa9" : i % 3 == 1 ? "\xe6\x97\xa5" : "\xf0\x9f\x98\x80";
    write_text(out, line + "\n");
    EXPECT_FALSE(output_failed(out));
    shutdown(fds[1], SHUT_WR);
    std::string all;
    std::size_t writes = 0;
    char message[65536];
    for (ssize_t got; (got = recv(fds[0], message, sizeof message, 0)) > 0; ++writes) {
        std::string piece(message, static_cast<std::size_t>(got));
        EXPECT_NE(static_cast<unsigned char>(piece.front()) & 0xC0, 0x80) << "a write begins inside a character";
        all += piece;
    }
    close(fds[0]);
    close(fds[1]);
    EXPECT_GT(writes, 2u);
    EXPECT_EQ(all, line + "\r\n");
}

TEST(TextOutput, CreateEmptiesAnOtherFileButNeverTheInput) {
    TempDir dir;
    std::string input = dir.write("in", "precious\r\n");
    TextInput in;
    ASSERT_TRUE(open_text_input(in, input.c_str()));
    dir.write("longer", std::string(10000, 'x'));
    ASSERT_EQ(link(input.c_str(), dir.path("hard").c_str()), 0);
    ASSERT_EQ(symlink(input.c_str(), dir.path("soft").c_str()), 0);
    ASSERT_EQ(mkdir(dir.path("folder").c_str(), 0777), 0);

    TextOutput out;
    EXPECT_EQ(create_text_output(out, dir.path("hard").c_str(), input_os(in)), CreateResult::IsTheInput);
    EXPECT_EQ(create_text_output(out, dir.path("soft").c_str(), input_os(in)), CreateResult::IsTheInput);
    EXPECT_EQ(create_text_output(out, dir.path("folder").c_str(), input_os(in)), CreateResult::Failed);
    EXPECT_EQ(read_file(input), "precious\r\n");

    ASSERT_EQ(create_text_output(out, dir.path("longer").c_str(), input_os(in)), CreateResult::Created);
    write_text(out, "x");
    close_text_output(out);
    EXPECT_FALSE(output_failed(out));
    EXPECT_EQ(read_file(dir.path("longer")), "x");
    close_text_input(in);
}

// Room laid out for a document in a file of the program's own is given
// back where the document ends shorter: at a close, at a release, and after
// the file is started again, which lays it out anew. A file the program
// was given gets none.
TEST(TextOutput, RoomLaidOutIsGivenBackWhereTheDocumentEnds) {
    TempDir dir;
    std::string input = dir.write("in", "x");
    TextInput in;
    ASSERT_TRUE(open_text_input(in, input.c_str()));
    constexpr std::uint64_t kRoom = std::uint64_t{8} << 20;
    const std::string text(100000, 'x');
    auto allocated = [](const std::string& name) {
        struct stat st {};
        EXPECT_EQ(stat(name.c_str(), &st), 0);
        return static_cast<std::uint64_t>(st.st_blocks) * 512;
    };
    enum class Ending { Close, Release, RestartThenClose };
    for (Ending ending : {Ending::Close, Ending::Release, Ending::RestartThenClose}) {
        std::string name = dir.path("doc" + std::to_string(static_cast<int>(ending)));
        TextOutput out;
        ASSERT_EQ(create_text_output(out, name.c_str(), input_os(in)), CreateResult::Created);
        reserve_text_output(out, kRoom);
        if (allocated(name) < kRoom) GTEST_SKIP() << "this file system lays out no room";
        write_text(out, text);
        if (ending == Ending::RestartThenClose) {
            restart_text_output(out);
            EXPECT_GE(allocated(name), kRoom);
            write_text(out, text);
        }
        if (ending == Ending::Release) {
            EXPECT_TRUE(os_close(release_text_output(out)));
        } else {
            close_text_output(out);
        }
        EXPECT_FALSE(output_failed(out));
        EXPECT_EQ(read_file(name), text);
        EXPECT_LT(allocated(name), 2 * text.size());
    }

    OsStream given;
    ASSERT_TRUE(os_open_for_writing(dir.path("given").c_str(), &given));
    TextOutput out;
    attach_text_output(out, given, OutputMode::FilePieces);
    reserve_text_output(out, kRoom);
    EXPECT_EQ(allocated(dir.path("given")), 0u);
    os_close(release_text_output(out));
    close_text_input(in);
}

}  // namespace

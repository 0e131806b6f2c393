// The reader and the output stream on a ring of the test's own, which
// answers each read or write from the real file, as the test says: whole,
// short, interrupted, failed, out of order, refused, or with the ring lost.
// What comes out must be what plain calls give, whatever the replies, which
// a real file system gives only by chance.
#include "temp_files.h"
#include "textio/streams/block_reader.h"
#include "textio/streams/text_output.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <deque>
#include <map>
#include <string>

// The buffers that a lost ring may still read into or write from are never
// freed, by design: under LeakSanitizer they are not leaks.
extern "C" const char* __lsan_default_suppressions() { return "leak:make_ring\nleak:start_write_behind\n"; }

namespace {

// What an operation at an offset is answered with once: a count of bytes
// (fewer than asked: a short reply) or, below 0, a failure with that errno.
struct Reply {
    long count;
};

struct Pending {
    std::uint64_t tag;
    bool write;
    int fd;
    unsigned char* buffer;
    std::size_t size;
    std::uint64_t offset;
};

struct FakeRing {
    std::map<std::uint64_t, Reply> reads;   // by offset, each used once
    std::map<std::uint64_t, Reply> writes;  // likewise
    std::deque<Pending> pending;            // in the order started
    bool last_first = false;                // whether the newest operation ends first
    long lose_at_wait = 0;                  // the wait, from 1, that fails and loses the ring
    long refuse_at_start = 0;               // the start, from 1, that the ring refuses
    long waits = 0;
    long starts = 0;
};

FakeRing& fake() {
    static FakeRing ring;
    return ring;
}

bool started(const Pending& op) {
    FakeRing& ring = fake();
    if (++ring.starts == ring.refuse_at_start) return false;
    ring.pending.push_back(op);
    return true;
}

}  // namespace

struct OsRingState {};

void OsRingClose::operator()(OsRingState* ring) const { delete ring; }

OsRing os_ring_open(unsigned) { return OsRing(new OsRingState); }

bool os_ring_reads_as_plain(OsHandle) { return true; }

bool os_ring_available() { return true; }

bool os_ring_read(OsRingState&, OsRingPlace place, unsigned char* buffer, std::size_t size) {
    return started(Pending{place.tag, false, static_cast<int>(place.handle), buffer, size, place.offset});
}

bool os_ring_write(OsRingState&, OsRingPlace place, const unsigned char* bytes, std::size_t size) {
    return started(Pending{place.tag, true, static_cast<int>(place.handle), const_cast<unsigned char*>(bytes), size,
                           place.offset});
}

// Each operation is done on the file at its offset, as far as its reply
// lets it.
OsRingDone os_ring_wait(OsRingState&) {
    FakeRing& ring = fake();
    if (++ring.waits == ring.lose_at_wait) return OsRingDone{kRingLost, -1, EBADR};
    Pending op = ring.last_first ? ring.pending.back() : ring.pending.front();
    if (ring.last_first) {
        ring.pending.pop_back();
    } else {
        ring.pending.pop_front();
    }
    std::map<std::uint64_t, Reply>& replies = op.write ? ring.writes : ring.reads;
    std::size_t size = op.size;
    auto reply = replies.find(op.offset);
    if (reply != replies.end()) {
        long given = reply->second.count;
        replies.erase(reply);
        if (given < 0) return OsRingDone{op.tag, -1, static_cast<int>(-given)};
        size = std::min(size, static_cast<std::size_t>(given));
    }
    ssize_t done = op.write ? pwrite(op.fd, op.buffer, size, static_cast<off_t>(op.offset))
                            : pread(op.fd, op.buffer, size, static_cast<off_t>(op.offset));
    return OsRingDone{op.tag, done, done < 0 ? errno : 0};
}

bool os_ring_ask_again(int error) { return error == EINTR || error == EAGAIN; }

// A write past the file-size limit, as the real ring's seam raises it.
void os_ring_write_failed(const OsRingDone& done, std::uint64_t offset) {
    struct rlimit limit {};
    if (done.error == EFBIG && getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        offset >= limit.rlim_cur) {
        std::raise(SIGXFSZ);
    }
}

namespace {

// A file of `size` bytes, each telling its place.
std::string numbered(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return bytes;
}

// What a reader that reads ahead hands out, block after block, from
// `start`, until the end or a failure, and how it ended; the ring as set.
struct ReadOut {
    std::string bytes;
    ReadStatus end;
    OsFailure failure;
    off_t position_after;  // where the handle is once the reader has stopped
};

ReadOut read_ahead_of(const std::string& file, FakeRing ring, off_t start = 0, std::size_t stop_after = SIZE_MAX,
                      unsigned blocks_ahead = ReadAhead::kMostBlocks) {
    TempDir dir;
    std::string name = dir.write("in", file);
    fake() = std::move(ring);
    int fd = open(name.c_str(), O_RDONLY);
    EXPECT_EQ(lseek(fd, start, SEEK_SET), start);
    BlockReader reader;
    attach_block_reader(reader, os_describe(fd));
    EXPECT_TRUE(worth_reading_ahead(reader));
    read_ahead(reader, blocks_ahead);
    ReadOut out{"", ReadStatus::More, OsFailure::Other, 0};
    for (std::size_t blocks = 0; blocks < stop_after; ++blocks) {
        ReadBlock block = next_block(reader);
        out.end = block.status;
        out.failure = block.failure;
        if (block.status != ReadStatus::More) break;
        out.bytes.append(reinterpret_cast<const char*>(block.bytes), block.size);
    }
    // Stopped, as when another file is attached, with the handle kept open.
    attach_block_reader(reader, OsStream{});
    out.position_after = lseek(fd, 0, SEEK_CUR);
    // A lost ring's operations are the system's, and never waited for.
    bool lost = fake().lose_at_wait != 0 && fake().waits >= fake().lose_at_wait;
    EXPECT_TRUE(lost || fake().pending.empty()) << "an operation still in flight";
    close(fd);
    return out;
}

FakeRing reads(std::map<std::uint64_t, Reply> replies) {
    FakeRing ring;
    ring.reads = std::move(replies);
    return ring;
}

// A ring whose wait, from 1, fails and loses it.
FakeRing lost_at_wait(long wait, FakeRing ring = FakeRing{}) {
    ring.lose_at_wait = wait;
    return ring;
}

constexpr std::size_t kBlock = kReadBlockSize;

// A row of a table of rings: what it shows, and the ring.
struct RingCase {
    const char* what;
    FakeRing ring;
};

TEST(ReadAhead, GivesTheFileWhateverTheReplies) {
    const std::string file = numbered(10 * kBlock + 123);
    FakeRing out_of_order;
    out_of_order.last_first = true;
    FakeRing short_then_out_of_order = reads({{2 * kBlock, Reply{100}}});
    short_then_out_of_order.last_first = true;
    const RingCase cases[] = {
        {"every read whole", FakeRing{}},
        {"a short reply in the middle, the reads after it in flight", reads({{2 * kBlock, Reply{100}}})},
        {"a short reply of one byte, at the start", reads({{0, Reply{1}}})},
        {"two short replies in a row", reads({{kBlock, Reply{10}}, {kBlock + 10, Reply{4000}}})},
        {"an interrupted read, asked again", reads({{3 * kBlock, Reply{-EINTR}}})},
        {"a read that would block, asked again", reads({{0, Reply{-EAGAIN}}})},
        {"the reads in flight ending newest first", out_of_order},
        {"a short reply, the reads ending newest first", short_then_out_of_order},
    };
    // As many blocks at once as the faces read, and as many as the console.
    for (unsigned blocks : {3u, ReadAhead::kMostBlocks}) {
        for (const auto& c : cases) {
            ReadOut out = read_ahead_of(file, c.ring, 0, SIZE_MAX, blocks);
            EXPECT_TRUE(out.bytes == file) << c.what << ", " << blocks << " blocks at once";
            EXPECT_EQ(out.end, ReadStatus::End) << c.what;
            EXPECT_EQ(out.position_after, static_cast<off_t>(file.size())) << c.what;
        }
    }
}

TEST(ReadAhead, AFailedReadEndsTheBlocksAfterThoseBeforeItWithItsReason) {
    const std::string file = numbered(10 * kBlock);
    ReadOut out = read_ahead_of(file, reads({{5 * kBlock, Reply{-EACCES}}}));
    EXPECT_TRUE(out.bytes == file.substr(0, 5 * kBlock));
    EXPECT_EQ(out.end, ReadStatus::Failed);
    EXPECT_EQ(out.failure, OsFailure::NotAllowed);
}

// Reads of the ring leave the handle where it was: where the ring is lost,
// plain reads must go on from the end of the blocks handed out, not from
// the file's start.
TEST(ReadAhead, ALostRingReadsOnPlainlyFromWhereTheBlocksEnd) {
    const std::string file = numbered(6 * kBlock + 77);
    const RingCase cases[] = {
        // The first wait takes block 0, the second the short block 1; the
        // third, draining the reads past it, fails.
        {"lost right after a short block", lost_at_wait(3, reads({{kBlock, Reply{300}}}))},
        {"lost at the first wait", lost_at_wait(1)},
        {"lost after three blocks", lost_at_wait(4)},
    };
    for (const auto& c : cases) {
        ReadOut out = read_ahead_of(file, c.ring);
        EXPECT_EQ(out.bytes.size(), file.size()) << c.what;
        EXPECT_TRUE(out.bytes == file) << c.what;
        EXPECT_EQ(out.end, ReadStatus::End) << c.what;
    }
}

// A handle given with a position (standard input) is read from there, and
// left where plain reads would have left it.
TEST(ReadAhead, StartsAtTheHandlesPositionAndLeavesItWherePlainReadsWould) {
    const std::string file = numbered(8 * kBlock);
    const off_t start = 5000;
    ReadOut whole = read_ahead_of(file, FakeRing{}, start);
    EXPECT_TRUE(whole.bytes == file.substr(start));
    EXPECT_EQ(whole.position_after, static_cast<off_t>(file.size()));
    ReadOut two = read_ahead_of(file, FakeRing{}, start, 2);
    EXPECT_TRUE(two.bytes == file.substr(start, 2 * kBlock));
    EXPECT_EQ(two.position_after, static_cast<off_t>(start + 2 * kBlock));
}

// A document written in pieces behind, into a file of its own, on the ring
// as set: the bytes the file holds, and whether and why the stream failed.
struct WriteOut {
    std::string bytes;
    bool failed;
    OsFailure failure;
};

WriteOut written_behind(const std::string& text, FakeRing ring) {
    TempDir dir;
    fake() = std::move(ring);
    TextOutput out;
    EXPECT_EQ(create_text_output(out, dir.path("out").c_str(), OsStream{}), CreateResult::Created);
    EXPECT_TRUE(write_behind(out));
    write_text(out, text);
    close_text_output(out);
    bool lost = fake().lose_at_wait != 0 && fake().waits >= fake().lose_at_wait;
    EXPECT_TRUE(lost || fake().pending.empty()) << "an operation still in flight";
    return WriteOut{read_file(dir.path("out")), output_failed(out), output_failure(out)};
}

// A document's bytes as the stream writes them: no LF, which it would write
// as CR LF.
std::string unchanged_by_writing(std::size_t size) {
    std::string bytes = numbered(size);
    std::replace(bytes.begin(), bytes.end(), '\n', 'n');
    return bytes;
}

FakeRing writes(std::map<std::uint64_t, Reply> replies) {
    FakeRing ring;
    ring.writes = std::move(replies);
    return ring;
}

TEST(WriteBehind, WritesWhatPlainWritesWouldWhateverTheReplies) {
    const std::string text = unchanged_by_writing(5 * kFilePieceBytes + 999);
    const RingCase cases[] = {
        {"every write whole", FakeRing{}},
        {"a short write, finished", writes({{kFilePieceBytes, Reply{12345}}})},
        {"a short write of one byte", writes({{0, Reply{1}}})},
        {"an interrupted write, asked again", writes({{2 * kFilePieceBytes, Reply{-EINTR}}})},
        {"a write that would block, asked again", writes({{3 * kFilePieceBytes, Reply{-EAGAIN}}})},
    };
    for (const auto& c : cases) {
        WriteOut out = written_behind(text, c.ring);
        EXPECT_FALSE(out.failed) << c.what;
        EXPECT_TRUE(out.bytes == text) << c.what;
    }
}

// After a failure nothing more is written: the file holds a prefix with no
// gap, and the stream says why it failed.
TEST(WriteBehind, AFailureLeavesWhatWasWrittenBeforeItAndItsReason) {
    const std::string text = unchanged_by_writing(5 * kFilePieceBytes + 999);
    FakeRing refused;
    refused.refuse_at_start = 3;
    const struct {
        const char* what;
        FakeRing ring;
        std::size_t kept;
        OsFailure failure;
    } cases[] = {
        {"a full disk at the third piece", writes({{2 * kFilePieceBytes, Reply{-ENOSPC}}}), 2 * kFilePieceBytes,
         OsFailure::DiskFull},
        {"a file that may not be written", writes({{kFilePieceBytes, Reply{-EPERM}}}), kFilePieceBytes,
         OsFailure::NotAllowed},
        {"a short write, then a failure", writes({{0, Reply{100}}, {100, Reply{-EIO}}}), 100, OsFailure::Other},
        {"a write the ring refuses", refused, 2 * kFilePieceBytes, OsFailure::Other},
        {"a ring lost while the second piece is written", lost_at_wait(2), kFilePieceBytes, OsFailure::Other},
    };
    for (const auto& c : cases) {
        WriteOut out = written_behind(text, c.ring);
        EXPECT_TRUE(out.failed) << c.what;
        EXPECT_EQ(out.failure, c.failure) << c.what;
        EXPECT_EQ(out.bytes.size(), c.kept) << c.what;
        EXPECT_TRUE(out.bytes == text.substr(0, c.kept)) << c.what;
    }
}

// SIGXFSZ comes only for a write that begins at the process's file-size
// limit, as a plain write's does; a file system that finds a write too large
// for it makes a failed write.
TEST(WriteBehind, TooLargeSignalsOnlyPastTheFileSizeLimit) {
    static volatile std::sig_atomic_t signals = 0;
    struct sigaction counting {};
    struct sigaction before {};
    counting.sa_handler = [](int) { signals = signals + 1; };
    ASSERT_EQ(sigaction(SIGXFSZ, &counting, &before), 0);
    const std::string text = unchanged_by_writing(3 * kFilePieceBytes);

    WriteOut refused = written_behind(text, writes({{kFilePieceBytes, Reply{-EFBIG}}}));
    EXPECT_TRUE(refused.failed);
    EXPECT_TRUE(refused.bytes == text.substr(0, kFilePieceBytes));
    EXPECT_EQ(signals, 0) << "no limit was passed";

    struct rlimit limit {};
    struct rlimit was {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &was), 0);
    limit = was;
    limit.rlim_cur = kFilePieceBytes;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    WriteOut past = written_behind(text, writes({{kFilePieceBytes, Reply{-EFBIG}}}));
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &was), 0);
    EXPECT_TRUE(past.failed);
    EXPECT_EQ(signals, 1) << "the write began at the limit";
    sigaction(SIGXFSZ, &before, nullptr);
}

}  // namespace

// The read-ahead against a ring of the test's own, which serves a file from
// memory and answers each read as the test says: whole, short, interrupted
// or failed. The blocks handed out must be those that plain reads would
// give, in order, whatever the replies, which a real file system gives
// only by chance.
#include "textio/streams/read_ahead.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <map>
#include <string>

namespace {

// What a read at an offset is answered with once: a count of bytes (fewer
// than asked: a short reply) or, below 0, a failure with that errno.
struct Reply {
    long count;
};

struct Pending {
    std::uint64_t tag;
    unsigned char* buffer;
    std::size_t size;
    std::uint64_t offset;
};

struct FakeFile {
    std::string bytes;
    std::map<std::uint64_t, Reply> replies;  // by the read's offset, each used once
    std::deque<Pending> pending;             // in the order the reads were started
};

FakeFile& fake() {
    static FakeFile file;
    return file;
}

}  // namespace

struct OsRingState {};

void OsRingClose::operator()(OsRingState* ring) const { delete ring; }

OsRing os_ring_open(unsigned) { return OsRing(new OsRingState); }

bool os_ring_reads_as_plain(OsHandle) { return true; }

bool os_ring_available() { return true; }

bool os_ring_read(OsRingState&, OsRingPlace place, unsigned char* buffer, std::size_t size) {
    fake().pending.push_back(Pending{place.tag, buffer, size, place.offset});
    return true;
}

bool os_ring_write(OsRingState&, OsRingPlace, const unsigned char*, std::size_t) { return false; }

// The reads end in the order they were started; each is answered from the
// file, or as its reply says.
OsRingDone os_ring_wait(OsRingState&) {
    FakeFile& file = fake();
    Pending read = file.pending.front();
    file.pending.pop_front();
    std::size_t at = read.offset < file.bytes.size() ? static_cast<std::size_t>(read.offset) : file.bytes.size();
    std::size_t count = std::min(read.size, file.bytes.size() - at);
    auto reply = file.replies.find(read.offset);
    if (reply != file.replies.end()) {
        long given = reply->second.count;
        file.replies.erase(reply);
        if (given < 0) {
            errno = static_cast<int>(-given);
            return OsRingDone{read.tag, -1};
        }
        count = std::min(count, static_cast<std::size_t>(given));
    }
    std::memcpy(read.buffer, file.bytes.data() + at, count);
    return OsRingDone{read.tag, static_cast<std::ptrdiff_t>(count)};
}

namespace {

constexpr std::size_t kBlock = 4096;
constexpr std::size_t kAt = 16;

// A file of `size` bytes, each telling its place.
std::string numbered(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return bytes;
}

// What the read-ahead hands out, block after block, until the end or a
// failure; `failed` tells which ended it.
std::string read_all(const std::string& bytes, std::map<std::uint64_t, Reply> replies, bool* failed = nullptr) {
    fake() = FakeFile{bytes, std::move(replies), {}};
    ReadAhead ahead;
    OsStream os;
    os.kind = StreamKind::RegularFile;
    EXPECT_TRUE(start_read_ahead(ahead, os, BlockLayout{kAt + kBlock + 64, kAt, kBlock}));
    std::string got;
    bool ended_by_failure = false;
    while (reading_ahead(ahead)) {
        unsigned char* buffer = nullptr;
        std::ptrdiff_t count = next_block_ahead(ahead, &buffer);
        if (count < 0) {
            ended_by_failure = true;
            EXPECT_EQ(errno, EIO);
            break;
        }
        got.append(reinterpret_cast<const char*>(buffer + kAt), static_cast<std::size_t>(count));
    }
    stop_read_ahead(ahead);
    EXPECT_TRUE(fake().pending.empty()) << "a read still in flight";
    if (failed != nullptr) *failed = ended_by_failure;
    return got;
}

TEST(ReadAhead, GivesTheFileWhateverTheReplies) {
    const std::string file = numbered(10 * kBlock + 123);
    struct Case {
        const char* what;
        std::map<std::uint64_t, Reply> replies;
    };
    const Case cases[] = {
        {"every read whole", {}},
        {"a short reply in the middle, the reads after it in flight", {{2 * kBlock, Reply{100}}}},
        {"a short reply of one byte, at the start", {{0, Reply{1}}}},
        {"two short replies in a row", {{kBlock, Reply{10}}, {kBlock + 10, Reply{4000}}}},
        {"an interrupted read, asked again", {{3 * kBlock, Reply{-EINTR}}}},
        {"a read that would block, asked again", {{0, Reply{-EAGAIN}}}},
    };
    for (const Case& c : cases) {
        bool failed = true;
        EXPECT_EQ(read_all(file, c.replies, &failed), file) << c.what;
        EXPECT_FALSE(failed) << c.what;
    }
}

TEST(ReadAhead, AFailedReadEndsTheBlocksAfterThoseBeforeIt) {
    const std::string file = numbered(10 * kBlock);
    bool failed = false;
    EXPECT_EQ(read_all(file, {{5 * kBlock, Reply{-EIO}}}, &failed), file.substr(0, 5 * kBlock));
    EXPECT_TRUE(failed);
}

}  // namespace

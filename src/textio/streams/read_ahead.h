// A regular file's next blocks read ahead, in a ring of the system
// (textio/system/os_ring.h), while the program translates the block it
// has: the blocks come in order, each of the size a plain read asks for,
// and end where a plain read would have ended, so that the reader above
// sees the same blocks either way.
#pragma once

#include "textio/streams/page_buffer.h"
#include "textio/system/os_ring.h"

#include <cstddef>
#include <cstdint>

// How blocks lie in their buffers: each read of `block` bytes goes into a
// page buffer of `size` bytes at `at`; `count` such buffers, read into at
// once (at most ReadAhead::kMostBlocks).
struct BlockLayout {
    std::size_t size;
    std::size_t at;
    std::size_t block;
    unsigned count;
};

// One block read ahead: the buffer it is in, its count (0 at the file's
// end, -1 where the read failed) and the system's code for the failure.
// Where the ring was lost the buffer is null and nothing was read: the
// file must be read on plainly, from the end of the block before.
struct AheadBlock {
    unsigned char* buffer;
    std::ptrdiff_t count;
    int error;
};

// A stream's fields are its operations' alone.
class ReadAhead {
public:
    // Starts reading the file of `os` from `offset` in blocks laid out as
    // `layout` says (the stream's first file that asks lays them out for
    // every one after it); false where the system has no ring, none that
    // reads this file as plain reads do, or no memory for the buffers, when
    // nothing is started.
    static constexpr unsigned kMostBlocks = 4;
    friend bool start_read_ahead(ReadAhead& ahead, const OsStream& os, BlockLayout layout, std::uint64_t offset);
    // The next block, whose buffer stays as it is until the next call; the
    // buffer of the block before is then read into again.
    friend AheadBlock next_block_ahead(ReadAhead& ahead);
    // Waits for every read in flight; the file may then be closed.
    friend void stop_read_ahead(ReadAhead& ahead);
    friend bool reading_ahead(const ReadAhead& ahead);

private:
    // One being translated, the others in flight: at most 1 MiB of 256 KiB
    // blocks, `slots_used_` of them.
    static constexpr unsigned kSlots = kMostBlocks;
    struct Slot {
        PageBuffer buffer;
        std::uint64_t offset = 0;
        std::ptrdiff_t count = 0;
        int error = 0;  // the system's, where the read failed
        bool in_flight = false;
    };

    bool make_ring(const BlockLayout& layout);
    void submit(unsigned slot);
    bool start(unsigned slot);
    void wait_for(unsigned slot);
    void drain();
    void lose_ring(int error);

    Slot slots_[kSlots];
    unsigned slots_used_ = 0;
    // The slots in the order of their offsets: the first holds, or will
    // hold, the next block.
    unsigned order_[kSlots] = {};
    unsigned queued_ = 0;
    // The slot handed out last, still being translated, or kSlots for none.
    unsigned current_ = kSlots;
    OsHandle handle_ = -1;
    std::size_t at_ = 0;
    std::size_t block_ = 0;
    // Where the next read that is started begins.
    std::uint64_t next_offset_ = 0;
    // Whether the ring was lost, and the system's code for why.
    bool lost_ = false;
    int lost_error_ = 0;
    bool active_ = false;
    bool tried_ = false;
    // Declared last, so that the ring is closed before the buffers that it
    // may still read into are freed.
    OsRing ring_;
};

// Pieces of a document file written behind, in a ring of the system
// (textio/system/os_ring.h): the system writes one piece while the output
// stream fills the next. Each piece is written whole at its offset before
// the next one starts, and none starts after a failure, so that what
// reaches the file is a prefix with no gap, as with plain writes. Offsets
// are the file's own only where the program opened it and nobody else
// writes through that opening: standard output, whose position others may
// share and move, is always written plainly.
#pragma once

#include "textio/system/os_ring.h"

#include <cstddef>
#include <cstdint>
#include <memory>

// What waiting for the piece in flight came to: the bytes of it written
// (0 with none in flight), or its failure and why.
struct PieceWritten {
    std::uint64_t bytes;
    bool failed;
    OsFailure failure;
};

// A stream's fields are its operations' alone.
class WriteBehind {
public:
    // Starts writing behind on the file of `os`, from its position, with a
    // spare buffer of `size` bytes for the stream to fill while a piece is
    // written; false where the system has no ring, or no memory for it.
    friend bool start_write_behind(WriteBehind& behind, const OsStream& os, std::size_t size);
    // Starts writing the first `size` bytes of `buffer` after the piece
    // before, which must be settled, and hands back the spare buffer in
    // its place.
    friend void write_piece_behind(WriteBehind& behind, std::unique_ptr<unsigned char[]>& buffer, std::size_t size);
    // Waits for the piece in flight to be written whole.
    friend PieceWritten settle_write_behind(WriteBehind& behind);
    // Settles, then leaves the handle's position after the last byte
    // written, where plain writes would have left it; the handle may then
    // be closed, or written plainly.
    friend PieceWritten stop_write_behind(WriteBehind& behind);
    friend bool writing_behind(const WriteBehind& behind);

private:
    void submit();
    PieceWritten fail(int error);

    std::unique_ptr<unsigned char[]> spare_;
    OsStream os_;
    // Where the next piece goes, and where the bytes written without a gap
    // end.
    std::uint64_t offset_ = 0;
    std::uint64_t written_end_ = 0;
    // The piece in flight: the part of it not yet written.
    const unsigned char* pending_ = nullptr;
    std::size_t pending_size_ = 0;
    std::uint64_t pending_offset_ = 0;
    bool in_flight_ = false;
    // Whether the ring refused a write, which then failed.
    bool refused_ = false;
    bool active_ = false;
    bool tried_ = false;
    // Declared last, so that the ring is closed before the buffer that it
    // may still write from is freed.
    OsRing ring_;
};

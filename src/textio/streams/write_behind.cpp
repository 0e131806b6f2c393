#include "textio/streams/write_behind.h"

#include <cerrno>
#include <new>
#include <utility>

bool start_write_behind(WriteBehind& behind, const OsStream& os, std::size_t size) {
    // The ring is set up once, for the stream's first file that asks: where
    // the system refuses it, every file is written plainly.
    if (!behind.tried_) {
        behind.tried_ = true;
        behind.ring_ = os_ring_open(1);
    }
    if (!behind.ring_ || !os_position(os.handle, &behind.offset_)) return false;
    // Zeroed, so that it is in memory from the start, whatever the size of
    // the document: memory stays flat.
    if (!behind.spare_) behind.spare_.reset(new (std::nothrow) unsigned char[size]());
    if (!behind.spare_) return false;
    behind.os_ = os;
    behind.written_end_ = behind.offset_;
    behind.in_flight_ = false;
    behind.active_ = true;
    return true;
}

// Starts writing what is pending. A write the ring refuses, which its depth
// rules out, fails.
void WriteBehind::submit() {
    in_flight_ = os_ring_write(*ring_, OsRingPlace{os_.handle, pending_offset_, 0}, pending_, pending_size_);
    refused_ = !in_flight_;
}

void write_piece_behind(WriteBehind& behind, std::unique_ptr<unsigned char[]>& buffer, std::size_t size) {
    std::swap(buffer, behind.spare_);
    behind.pending_ = behind.spare_.get();
    behind.pending_size_ = size;
    behind.pending_offset_ = behind.offset_;
    behind.offset_ += size;
    behind.submit();
}

// The piece failed: the next write goes right after what was written, as a
// plain one would.
PieceWritten WriteBehind::fail(int error) {
    in_flight_ = false;
    offset_ = written_end_;
    return PieceWritten{0, true, os_failure_of(error)};
}

PieceWritten settle_write_behind(WriteBehind& behind) {
    std::uint64_t settled = 0;
    while (behind.in_flight_) {
        OsRingDone done = os_ring_wait(*behind.ring_);
        if (done.tag == kRingLost) {
            // The system may still be reading the piece: its buffer is never
            // freed, and the stream writes plainly from then on.
            static_cast<void>(behind.spare_.release());
            behind.ring_.reset();
            behind.in_flight_ = behind.active_ = false;
            os_set_position(behind.os_, behind.written_end_);
            return PieceWritten{0, true, os_failure_of(done.error)};
        }
        if (done.count == -1 && os_ring_ask_again(done.error)) {
            // Asked again, as a plain write is.
            behind.submit();
            continue;
        }
        // A write that moves nothing would never end.
        if (done.count == 0) return behind.fail(EIO);
        if (done.count < 0) {
            os_ring_write_failed(done, behind.pending_offset_);
            return behind.fail(done.error);
        }
        auto count = static_cast<std::size_t>(done.count);
        settled += count;
        behind.written_end_ = behind.pending_offset_ + count;
        if (count == behind.pending_size_) {
            behind.in_flight_ = false;
        } else {
            // A short write: the rest follows.
            behind.pending_ += count;
            behind.pending_size_ -= count;
            behind.pending_offset_ += count;
            behind.submit();
        }
    }
    if (behind.refused_) {
        behind.refused_ = false;
        return behind.fail(EIO);
    }
    return PieceWritten{settled, false, OsFailure::Other};
}

PieceWritten stop_write_behind(WriteBehind& behind) {
    if (!behind.active_) return PieceWritten{0, false, OsFailure::Other};
    PieceWritten written = settle_write_behind(behind);
    behind.active_ = false;
    // A failed write is the failure to tell, before a failed seek.
    if (!os_set_position(behind.os_, behind.written_end_) && !written.failed)
        return PieceWritten{written.bytes, true, os_failure()};
    return written;
}

bool writing_behind(const WriteBehind& behind) { return behind.active_; }

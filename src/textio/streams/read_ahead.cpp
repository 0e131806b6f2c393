#include "textio/streams/read_ahead.h"

#include <cerrno>

bool start_read_ahead(ReadAhead& ahead, const OsStream& os, BlockLayout layout) {
    const OsHandle handle = os.handle;
    if (!os_ring_reads_as_plain(handle)) return false;
    // The ring is set up once, for the stream's first file that asks: where
    // the system refuses it, every file is read plainly.
    if (!ahead.tried_) {
        ahead.tried_ = true;
        ahead.ring_ = os_ring_open(ReadAhead::kSlots);
        if (ahead.ring_) {
            for (ReadAhead::Slot& slot : ahead.slots_) slot.buffer = make_page_buffer(layout.size);
        }
    }
    if (!ahead.ring_) return false;
    ahead.handle_ = handle;
    ahead.at_ = layout.at;
    ahead.block_ = layout.block;
    ahead.next_offset_ = 0;
    ahead.queued_ = 0;
    ahead.current_ = ReadAhead::kSlots;
    ahead.active_ = true;
    for (unsigned slot = 0; slot < ReadAhead::kSlots; ++slot) ahead.submit(slot);
    return true;
}

// Starts the read of the block after those queued into `slot`, and queues
// it.
void ReadAhead::submit(unsigned slot) {
    Slot& s = slots_[slot];
    s.offset = next_offset_;
    next_offset_ += block_;
    if (!start(slot)) s.count = -1;
    order_[queued_++] = slot;
}

// Starts the read of the block at the slot's offset. A read the ring
// refuses, which its depth rules out, fails.
bool ReadAhead::start(unsigned slot) {
    Slot& s = slots_[slot];
    s.in_flight = os_ring_read(*ring_, OsRingPlace{handle_, s.offset, slot}, s.buffer.get() + at_, block_);
    if (!s.in_flight) s.error = EIO;
    return s.in_flight;
}

// Waits until the read into `slot` has ended, taking each that ends
// before it.
void ReadAhead::wait_for(unsigned slot) {
    while (slots_[slot].in_flight) {
        OsRingDone done = os_ring_wait(*ring_);
        if (done.tag == kRingLost) {
            lose_ring();
            return;
        }
        Slot& s = slots_[done.tag];
        s.in_flight = false;
        s.count = done.count;
        s.error = errno;
        // An interrupted read, or one that would block, is asked again, as a
        // plain read is.
        if (s.count == -1 && (s.error == EINTR || s.error == EAGAIN)) start(static_cast<unsigned>(done.tag));
    }
}

void ReadAhead::drain() {
    for (unsigned slot = 0; slot < kSlots; ++slot) wait_for(slot);
    queued_ = 0;
}

// A ring whose wait failed may still read into the buffers of its reads in
// flight: those are never freed, and the stream reads plainly from then on.
void ReadAhead::lose_ring() {
    int error = errno;
    for (Slot& s : slots_) {
        if (s.in_flight) static_cast<void>(s.buffer.release());
        s.in_flight = false;
        s.count = -1;
        s.error = error;
    }
    ring_.reset();
    active_ = false;
    queued_ = 0;
}

std::ptrdiff_t next_block_ahead(ReadAhead& ahead, unsigned char** buffer) {
    if (!ahead.active_) return 0;
    // The block handed out before is done with: its buffer reads the next.
    if (ahead.current_ != ReadAhead::kSlots) ahead.submit(ahead.current_);
    unsigned slot = ahead.order_[0];
    for (unsigned i = 1; i < ahead.queued_; ++i) ahead.order_[i - 1] = ahead.order_[i];
    --ahead.queued_;
    ahead.wait_for(slot);
    ahead.current_ = slot;
    ReadAhead::Slot& s = ahead.slots_[slot];
    *buffer = s.buffer.get();
    if (s.count == static_cast<std::ptrdiff_t>(ahead.block_)) return s.count;
    // A short block: a plain read would go on right after it, so the reads
    // past it, which started elsewhere, are read again from there. After
    // the end or a failure nothing more is read.
    std::ptrdiff_t count = s.count;
    int error = s.error;
    ahead.drain();
    if (count > 0 && ahead.ring_) {
        ahead.next_offset_ = s.offset + static_cast<std::uint64_t>(count);
        for (unsigned other = 0; other < ReadAhead::kSlots; ++other) {
            if (other != slot) ahead.submit(other);
        }
    } else {
        ahead.active_ = false;
    }
    errno = error;
    return count;
}

void stop_read_ahead(ReadAhead& ahead) {
    if (ahead.ring_) ahead.drain();
    ahead.current_ = ReadAhead::kSlots;
    ahead.active_ = false;
}

bool reading_ahead(const ReadAhead& ahead) { return ahead.active_; }

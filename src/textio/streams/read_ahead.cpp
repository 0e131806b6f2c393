#include "textio/streams/read_ahead.h"

#include <cerrno>

// The ring is set up once, for the stream's first file that asks, with its
// buffers: where the system refuses either, every file is read plainly.
bool ReadAhead::make_ring(const BlockLayout& layout) {
    if (tried_) return ring_ != nullptr;
    tried_ = true;
    slots_used_ = layout.count < kSlots ? layout.count : kSlots;
    OsRing ring = os_ring_open(slots_used_);
    if (!ring) return false;
    for (unsigned slot = 0; slot < slots_used_; ++slot) {
        slots_[slot].buffer = make_page_buffer(layout.size);
        if (slots_[slot].buffer) continue;
        // What was had goes back, for the plain reads to use.
        for (Slot& made : slots_) made.buffer.reset();
        return false;
    }
    ring_ = std::move(ring);
    return true;
}

bool start_read_ahead(ReadAhead& ahead, const OsStream& os, BlockLayout layout, std::uint64_t offset) {
    if (!os_ring_reads_as_plain(os.handle) || !ahead.make_ring(layout)) return false;
    ahead.handle_ = os.handle;
    ahead.at_ = layout.at;
    ahead.block_ = layout.block;
    ahead.next_offset_ = offset;
    ahead.queued_ = 0;
    ahead.current_ = ReadAhead::kSlots;
    ahead.active_ = true;
    for (unsigned slot = 0; slot < ahead.slots_used_; ++slot) ahead.submit(slot);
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
            lose_ring(done.error);
            return;
        }
        Slot& s = slots_[done.tag];
        s.in_flight = false;
        s.count = done.count;
        s.error = done.error;
        // An interrupted read, or one that would block, is asked again, as a
        // plain read is.
        if (s.count == -1 && os_ring_ask_again(s.error)) start(static_cast<unsigned>(done.tag));
    }
}

void ReadAhead::drain() {
    for (unsigned slot = 0; slot < slots_used_; ++slot) wait_for(slot);
    queued_ = 0;
}

// A ring whose wait failed may still read into the buffers of its reads in
// flight: those are never freed, and the stream reads plainly from then on.
void ReadAhead::lose_ring(int error) {
    for (Slot& s : slots_) {
        if (s.in_flight) static_cast<void>(s.buffer.release());
        s.in_flight = false;
    }
    ring_.reset();
    lost_ = true;
    lost_error_ = error;
    active_ = false;
    queued_ = 0;
}

AheadBlock next_block_ahead(ReadAhead& ahead) {
    if (!ahead.active_) return AheadBlock{nullptr, -1, ahead.lost_error_};
    // The block handed out before is done with: its buffer reads the next.
    if (ahead.current_ != ReadAhead::kSlots) ahead.submit(ahead.current_);
    unsigned slot = ahead.order_[0];
    for (unsigned i = 1; i < ahead.queued_; ++i) ahead.order_[i - 1] = ahead.order_[i];
    --ahead.queued_;
    ahead.wait_for(slot);
    if (ahead.lost_) {
        ahead.current_ = ReadAhead::kSlots;
        return AheadBlock{nullptr, -1, ahead.lost_error_};
    }
    ahead.current_ = slot;
    ReadAhead::Slot& s = ahead.slots_[slot];
    AheadBlock block{s.buffer.get(), s.count, s.error};
    if (s.count == static_cast<std::ptrdiff_t>(ahead.block_)) return block;
    // A short block: a plain read would go on right after it, so the reads
    // past it, which started elsewhere, are read again from there. After
    // the end or a failure nothing more is read.
    ahead.drain();
    if (ahead.lost_) {
        // The short block itself was read whole; what follows it is the
        // plain reads' to read.
        return block;
    }
    if (block.count > 0) {
        ahead.next_offset_ = s.offset + static_cast<std::uint64_t>(block.count);
        for (unsigned other = 0; other < ahead.slots_used_; ++other) {
            if (other != slot) ahead.submit(other);
        }
    } else {
        ahead.active_ = false;
    }
    return block;
}

void stop_read_ahead(ReadAhead& ahead) {
    if (ahead.ring_) ahead.drain();
    ahead.current_ = ReadAhead::kSlots;
    ahead.active_ = false;
}

bool reading_ahead(const ReadAhead& ahead) { return ahead.active_; }

#include "textio/streams/block_reader.h"

namespace {

// A block, with room before and after it.
constexpr std::size_t kBlockBufferSize = kRoomBeforeBlock + kReadBlockSize + kRoomAfterBlock;
static_assert(kDeviceReadSize <= kReadBlockSize, "a device's block fits the buffer");
static_assert(kRoomAfterBlock >= 1, "the byte after a block may be written");

std::size_t block_size_of(const OsStream& os) {
    return os.kind == StreamKind::Device ? kDeviceReadSize : kReadBlockSize;
}

}  // namespace

void BlockReader::reset(const OsStream& os, std::uint64_t start) {
    // Nothing read ahead of the file before may still come.
    stop_ahead();
    os_ = os;
    open_ = true;
    started_ = false;
    start_ = position_ = start;
}

bool open_block_reader(BlockReader& reader, const char* name, OsFailure* why) {
    OsStream opened;
    if (!os_open_for_reading(name, &opened)) {
        *why = os_failure_at(name);
        return false;
    }
    reader.reset(opened, 0);
    return true;
}

void attach_block_reader(BlockReader& reader, const OsStream& os) {
    // A regular file handed over open is read from where its position is.
    std::uint64_t start = 0;
    if (os.kind != StreamKind::RegularFile || !os_position(os.handle, &start)) start = 0;
    reader.reset(os, start);
}

const OsStream& reader_os(const BlockReader& reader) { return reader.os_; }

bool worth_reading_ahead(const BlockReader& reader) {
    return reader.open_ && !reader.started_ && reader.os_.kind == StreamKind::RegularFile &&
           reader.os_.size > reader.start_ + kReadBlockSize;
}

void read_ahead(BlockReader& reader, unsigned blocks) {
    if (!worth_reading_ahead(reader)) return;
    BlockLayout layout{kBlockBufferSize, kRoomBeforeBlock, kReadBlockSize, blocks};
    reader.blocks_ahead_ = blocks;
    reader.ahead_ = start_read_ahead(reader.read_ahead_, reader.os_, layout, reader.position_);
}

// Reads ahead no more; the handle is then where plain reads would have
// left it, so that reading goes on plainly, or another reader of it (a
// shell that shares standard input) finds it there.
void BlockReader::stop_ahead() {
    if (!ahead_) return;
    stop_read_ahead(read_ahead_);
    ahead_ = false;
    os_set_position(os_, position_);
}

ReadBlock BlockReader::read_plainly() {
    if (!buffer_) buffer_ = make_page_buffer(kBlockBufferSize);
    if (!buffer_) return ReadBlock{nullptr, 0, ReadStatus::Failed, OsFailure::Other};
    unsigned char* block = buffer_.get() + kRoomBeforeBlock;
    std::ptrdiff_t got = os_read(os_.handle, block, block_size_of(os_));
    if (got < 0) return ReadBlock{block, 0, ReadStatus::Failed, os_failure()};
    if (got == 0) return ReadBlock{block, 0, ReadStatus::End, OsFailure::Other};
    position_ += static_cast<std::uint64_t>(got);
    return ReadBlock{block, static_cast<std::size_t>(got), ReadStatus::More, OsFailure::Other};
}

ReadBlock next_block(BlockReader& reader) {
    reader.started_ = true;
    if (reader.ahead_ && reading_ahead(reader.read_ahead_)) {
        AheadBlock ahead = next_block_ahead(reader.read_ahead_);
        if (ahead.buffer != nullptr) {
            unsigned char* block = ahead.buffer + kRoomBeforeBlock;
            if (ahead.count < 0) return ReadBlock{block, 0, ReadStatus::Failed, os_failure_of(ahead.error)};
            if (ahead.count == 0) return ReadBlock{block, 0, ReadStatus::End, OsFailure::Other};
            reader.position_ += static_cast<std::uint64_t>(ahead.count);
            return ReadBlock{block, static_cast<std::size_t>(ahead.count), ReadStatus::More, OsFailure::Other};
        }
    }
    // The ring was lost, or never read this file: plainly, from the end of
    // the blocks handed out.
    if (reader.ahead_) {
        reader.ahead_ = false;
        stop_read_ahead(reader.read_ahead_);
        if (!os_set_position(reader.os_, reader.position_))
            return ReadBlock{nullptr, 0, ReadStatus::Failed, os_failure()};
    }
    return reader.read_plainly();
}

bool read_again(BlockReader& reader, OsFailure* why) {
    bool was_ahead = reader.ahead_;
    reader.stop_ahead();
    if (!os_set_position(reader.os_, reader.start_)) {
        *why = os_failure();
        return false;
    }
    reader.position_ = reader.start_;
    reader.started_ = false;
    if (was_ahead) read_ahead(reader, reader.blocks_ahead_);
    return true;
}

bool changed_while_read(const BlockReader& reader) { return !os_unchanged(reader.os_); }

void close_block_reader(BlockReader& reader) {
    if (!reader.open_) return;
    // No read may still be under way into a buffer, or on the handle.
    reader.stop_ahead();
    os_close(reader.os_.handle);
    reader.open_ = false;
}

/*
 * Hands on each block of the reader in place, uncopied and cut before the first Ctrl-Z, while a
 * flag cleared at the start remembers that the text is over.
 */
#include "textio/streams/raw_text.h"

#include <cstring>

namespace {

constexpr unsigned char kCtrlZ = 0x1A;

}  // namespace

void start_raw_text(RawText& raw, BlockReader& reader) {
    raw.reader_ = &reader;
    raw.ended_ = false;
}

TextSource raw_text_source(RawText& raw) { return TextSource{&RawText::next, &raw}; }

SourceBlock RawText::next(void* state) {
    RawText& raw = *static_cast<RawText*>(state);
    // Once the text has ended or a read has failed, the reader is not asked again: later calls get
    // End without bytes, even after a failure.
    if (raw.ended_) return SourceBlock{nullptr, 0, SourceStatus::End, OsFailure::Other};
    ReadBlock block = next_block(*raw.reader_);
    if (block.status == ReadStatus::Failed) {
        raw.ended_ = true;
        return SourceBlock{block.bytes, 0, SourceStatus::Failed, block.failure};
    }
    if (block.status == ReadStatus::End) {
        raw.ended_ = true;
        return SourceBlock{block.bytes, 0, SourceStatus::End, OsFailure::Other};
    }
    const void* ctrl_z = std::memchr(block.bytes, kCtrlZ, block.size);
    if (ctrl_z == nullptr) return SourceBlock{block.bytes, block.size, SourceStatus::More, OsFailure::Other};
    auto kept = static_cast<std::size_t>(static_cast<const unsigned char*>(ctrl_z) - block.bytes);
    // On a device Ctrl-Z ends only its block, unless nothing precedes it.
    if (reader_os(*raw.reader_).kind == StreamKind::Device && kept > 0)
        return SourceBlock{block.bytes, kept, SourceStatus::More, OsFailure::Other};
    // End comes with the last bytes, which the caller must still take: from 41 42 1A 43 in a file,
    // `kept` is 2 and 43 is dropped.
    raw.ended_ = true;
    return SourceBlock{block.bytes, kept, SourceStatus::End, OsFailure::Other};
}

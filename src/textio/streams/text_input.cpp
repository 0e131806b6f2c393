#include "textio/streams/text_input.h"

#include "textio/translation/contract.h"

#include <cstring>

namespace {

constexpr unsigned char kCR = 0x0D;
constexpr unsigned char kCtrlZ = 0x1A;

// A block, then what the translation loads past a span's end, the byte
// right after it included; a held CR goes just before the block, at the end
// of the page before it.
constexpr std::size_t kBufferSize = kPageSize + kReadBlockSize + kTranslationReadsPast;
static_assert(kTranslationReadsPast >= 1, "the byte after a span is written");
static_assert(kDeviceReadSize <= kReadBlockSize, "a device's block fits the buffer");

}  // namespace

void TextInput::reset(const OsStream& os) {
    // Nothing read ahead of the file before may still come.
    stop_read_ahead(ahead_);
    os_ = os;
    status_ = ReadStatus::Reading;
    next_ = end_ = 0;
    holding_cr_ = false;
    source_ = TextSource{};
}

// Cuts one block read from the system, block[0, size) with the held CR
// first when there was one, to what it delivers; returns the span's end and
// records whether a CR is held back and whether reading is over.
std::size_t TextInput::cut_read_block(unsigned char* block, std::size_t size) {
    std::size_t held = holding_cr_ ? 1 : 0;
    std::size_t fresh = size - held;
    // A source's text ends where the source says.
    auto* ctrl_z =
        source_.fill == nullptr ? static_cast<unsigned char*>(std::memchr(block + held, kCtrlZ, fresh)) : nullptr;
    if (ctrl_z != nullptr) {
        std::size_t kept = static_cast<std::size_t>(ctrl_z - (block + held));
        // On a device Ctrl-Z ends only its block, unless nothing precedes it.
        if (os_.kind != StreamKind::Device || kept == 0) status_ = ReadStatus::AtEnd;
        size = held + kept;
    }
    holding_cr_ = false;
    if (size > 0 && block[size - 1] == kCR && status_ == ReadStatus::Reading) {
        holding_cr_ = true;
        --size;
    }
    // Whatever followed the span, it is not an LF that a CR could join.
    block[size] = 0;
    return size;
}

void TextInput::make_buffer() {
    // Bytes past the span may be loaded, never used: they start known.
    if (!buffer_) buffer_ = make_page_buffer(kBufferSize);
}

// Reads the next block: from the read ahead, which hands over the buffer
// it read into, or into the stream's own buffer, from the source or the
// system.
void TextInput::read_block() {
    const bool ahead = reading_ahead(ahead_);
    std::ptrdiff_t got = 0;
    block_buffer_ = nullptr;
    if (ahead) got = next_block_ahead(ahead_, &block_buffer_);
    if (block_buffer_ == nullptr) {
        make_buffer();
        block_buffer_ = buffer_.get();
    }
    unsigned char* const block = block_buffer_ + kPageSize;
    std::size_t held = 0;
    if (holding_cr_) {
        block[-1] = kCR;
        held = 1;
    }
    if (source_.fill != nullptr) {
        SourceBlock filled = source_.fill(source_.state, block, kReadBlockSize);
        got = static_cast<std::ptrdiff_t>(filled.size);
        if (filled.status == SourceStatus::End) status_ = ReadStatus::AtEnd;
        if (filled.status == SourceStatus::Failed) status_ = ReadStatus::ReadFailed;
    } else {
        if (!ahead) got = os_read(os_.handle, block, os_.kind == StreamKind::Device ? kDeviceReadSize : kReadBlockSize);
        if (got < 0) {
            status_ = ReadStatus::ReadFailed;
            got = 0;
        } else if (got == 0) {
            status_ = ReadStatus::AtEnd;
        }
    }
    next_ = kPageSize - held;
    end_ = next_ + cut_read_block(block - held, held + static_cast<std::size_t>(got));
}

bool open_text_input(TextInput& in, const char* name) {
    OsStream opened;
    if (!os_open_for_reading(name, &opened)) return false;
    in.reset(opened);
    return true;
}

void attach_text_input(TextInput& in, const OsStream& os) { in.reset(os); }

void attach_text_source(TextInput& in, TextSource source, const OsStream& os) {
    in.reset(os);
    in.source_ = source;
}

bool worth_reading_ahead(const TextInput& in) {
    return in.source_.fill == nullptr && in.os_.kind == StreamKind::RegularFile && in.os_.size > kReadBlockSize &&
           in.status_ == TextInput::ReadStatus::Reading && in.end_ == 0;
}

void read_ahead(TextInput& in) {
    if (worth_reading_ahead(in))
        start_read_ahead(in.ahead_, in.os_, BlockLayout{kBufferSize, kPageSize, kReadBlockSize});
}

void close_text_input(TextInput& in) {
    // No read may still be under way into a buffer, or on the handle.
    stop_read_ahead(in.ahead_);
    if (in.status_ != TextInput::ReadStatus::Closed) os_close(in.os_.handle);
    in.status_ = TextInput::ReadStatus::Closed;
}

const OsStream& input_os(const TextInput& in) { return in.os_; }

Span next_span(TextInput& in) {
    while (in.next_ == in.end_) {
        if (in.status_ != TextInput::ReadStatus::Reading) return Span{nullptr, 0};
        in.read_block();
    }
    return Span{in.block_buffer_ + in.next_, in.end_ - in.next_};
}

Span take_span(TextInput& in, std::size_t used) {
    in.next_ += used;
    return Span{in.block_buffer_ + in.next_, in.end_ - in.next_};
}

bool read_failed(const TextInput& in) { return in.status_ == TextInput::ReadStatus::ReadFailed; }

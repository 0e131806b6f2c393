#include "textio/text_input.h"

#include "textio/translation.h"

#include <cstring>
#include <new>

namespace {

// The system copies a block into memory fastest when the block starts a
// page, so the buffer does.
constexpr std::size_t kPageSize = 4096;
constexpr std::align_val_t kPageAlignment{kPageSize};

struct PageAlignedDelete {
    void operator()(unsigned char* bytes) const { ::operator delete[](bytes, kPageAlignment); }
};

}  // namespace

// Where a stream is: open and reading; at its end (end of file, or Ctrl-Z
// on a file or pipe); stopped by a failed read; or closed, or never opened.
enum class ReadStatus { Closed, Reading, AtEnd, ReadFailed };

struct TextInputState {
    OsStream os;
    ReadStatus status = ReadStatus::Closed;
    // The block read last, with a held CR before it, cut at Ctrl-Z and
    // before a CR that ends it. Its span [next, end) is still to be
    // delivered.
    std::unique_ptr<unsigned char[], PageAlignedDelete> buffer;
    std::size_t next = 0;
    std::size_t end = 0;
    // A CR that ended the last block: whether it stays depends on the next byte.
    bool holding_cr = false;
};

namespace {

constexpr unsigned char kCR = 0x0D;
constexpr unsigned char kCtrlZ = 0x1A;

// A block, then what the translation loads past a span's end, the byte
// right after it included; a held CR goes just before the block, at the end
// of the page before it.
constexpr std::size_t kBufferSize = kPageSize + kReadBlockSize + kTranslationReadsPast;
static_assert(kTranslationReadsPast >= 1, "the byte after a span is written");
static_assert(kDeviceReadSize <= kReadBlockSize, "a device's block fits the buffer");

void reset(TextInputState& in, const OsStream& os) {
    in.os = os;
    in.status = ReadStatus::Reading;
    in.next = in.end = 0;
    in.holding_cr = false;
}

// Cuts one block read from the system, block[0, size) with the held CR
// first when there was one, to what it delivers; returns the span's end and
// records whether a CR is held back and whether reading is over.
std::size_t cut_read_block(TextInputState& in, unsigned char* block, std::size_t size) {
    std::size_t held = in.holding_cr ? 1 : 0;
    std::size_t fresh = size - held;
    auto* ctrl_z = static_cast<unsigned char*>(std::memchr(block + held, kCtrlZ, fresh));
    if (ctrl_z != nullptr) {
        std::size_t kept = static_cast<std::size_t>(ctrl_z - (block + held));
        // On a device Ctrl-Z ends only its block, unless nothing precedes it.
        if (in.os.kind != StreamKind::Device || kept == 0) in.status = ReadStatus::AtEnd;
        size = held + kept;
    }
    in.holding_cr = false;
    if (size > 0 && block[size - 1] == kCR && in.status == ReadStatus::Reading) {
        in.holding_cr = true;
        --size;
    }
    // Whatever followed the span, it is not an LF that a CR could join.
    block[size] = 0;
    return size;
}

void read_block(TextInputState& in) {
    if (!in.buffer) {
        in.buffer.reset(static_cast<unsigned char*>(::operator new[](kBufferSize, kPageAlignment)));
        // Bytes past the span may be loaded, never used: they start known.
        std::memset(in.buffer.get(), 0, kBufferSize);
    }
    unsigned char* const block = in.buffer.get() + kPageSize;
    std::size_t held = 0;
    if (in.holding_cr) {
        block[-1] = kCR;
        held = 1;
    }
    std::size_t want = in.os.kind == StreamKind::Device ? kDeviceReadSize : kReadBlockSize;
    std::ptrdiff_t got = os_read(in.os.handle, block, want);
    if (got < 0) {
        in.status = ReadStatus::ReadFailed;
        got = 0;
    } else if (got == 0) {
        in.status = ReadStatus::AtEnd;
    }
    in.next = kPageSize - held;
    in.end = in.next + cut_read_block(in, block - held, held + static_cast<std::size_t>(got));
}

}  // namespace

void TextInputStateDelete::operator()(TextInputState* state) const { delete state; }

TextInputState* new_text_input_state() { return new TextInputState; }

bool open_text_input(TextInput& in, const char* name) {
    OsStream opened;
    if (!os_open_for_reading(name, &opened)) return false;
    reset(*in.state, opened);
    return true;
}

void attach_text_input(TextInput& in, const OsStream& os) { reset(*in.state, os); }

void close_text_input(TextInput& in) {
    TextInputState& s = *in.state;
    if (s.status != ReadStatus::Closed) os_close(s.os.handle);
    s.status = ReadStatus::Closed;
}

const OsStream& input_os(const TextInput& in) { return in.state->os; }

Span next_span(TextInput& in) {
    TextInputState& s = *in.state;
    while (s.next == s.end) {
        if (s.status != ReadStatus::Reading) return Span{nullptr, 0};
        read_block(s);
    }
    return Span{s.buffer.get() + s.next, s.end - s.next};
}

Span take_span(TextInput& in, std::size_t used) {
    TextInputState& s = *in.state;
    s.next += used;
    return Span{s.buffer.get() + s.next, s.end - s.next};
}

bool read_failed(const TextInput& in) { return in.state->status == ReadStatus::ReadFailed; }

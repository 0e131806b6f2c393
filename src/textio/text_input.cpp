#include "textio/text_input.h"

#include "textio/translation.h"

#include <cstring>
#include <new>

namespace {

constexpr unsigned char kCR = 0x0D;
constexpr unsigned char kCtrlZ = 0x1A;

// A block, then what the translation loads past a span's end, the byte
// right after it included; a held CR goes just before the block, at the end
// of the page before it.
constexpr std::size_t kPageSize = 4096;
constexpr std::size_t kBufferSize = kPageSize + kReadBlockSize + kTranslationReadsPast;
static_assert(kTranslationReadsPast >= 1, "the byte after a span is written");
static_assert(kDeviceReadSize <= kReadBlockSize, "a device's block fits the buffer");
constexpr std::align_val_t kPageAlignment{kPageSize};

void reset(TextInput& in, const OsStream& os) {
    in.os = os;
    in.state = InputState::Reading;
    in.next = in.end = 0;
    in.holding_cr = false;
}

// Cuts one block read from the system, block[0, size) with the held CR
// first when there was one, to what it delivers; returns the span's end and
// records whether a CR is held back and whether reading is over.
std::size_t settle_read_block(TextInput& in, unsigned char* block, std::size_t size) {
    std::size_t held = in.holding_cr ? 1 : 0;
    std::size_t fresh = size - held;
    auto* ctrl_z = static_cast<unsigned char*>(std::memchr(block + held, kCtrlZ, fresh));
    if (ctrl_z != nullptr) {
        std::size_t kept = static_cast<std::size_t>(ctrl_z - (block + held));
        // On a device Ctrl-Z ends only its block, unless nothing precedes it.
        if (in.os.kind != StreamKind::Device || kept == 0) in.state = InputState::AtEnd;
        size = held + kept;
    }
    in.holding_cr = false;
    if (size > 0 && block[size - 1] == kCR && in.state == InputState::Reading) {
        in.holding_cr = true;
        --size;
    }
    // Whatever followed the span, it is not an LF that a CR could join.
    block[size] = 0;
    return size;
}

void read_block(TextInput& in) {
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
        in.state = InputState::ReadFailed;
        got = 0;
    } else if (got == 0) {
        in.state = InputState::AtEnd;
    }
    in.next = kPageSize - held;
    in.end = in.next + settle_read_block(in, block - held, held + static_cast<std::size_t>(got));
}

}  // namespace

void PageAlignedDelete::operator()(unsigned char* bytes) const { ::operator delete[](bytes, kPageAlignment); }

bool open_text_input(TextInput& in, const char* name) {
    OsStream opened;
    if (!os_open_for_reading(name, &opened)) return false;
    reset(in, opened);
    return true;
}

void attach_text_input(TextInput& in, const OsStream& os) { reset(in, os); }

void close_text_input(TextInput& in) {
    if (in.state != InputState::Closed) os_close(in.os.handle);
    in.state = InputState::Closed;
}

const OsStream& input_os(const TextInput& in) { return in.os; }

Span next_span(TextInput& in) {
    while (in.next == in.end) {
        if (in.state != InputState::Reading) return Span{nullptr, 0};
        read_block(in);
    }
    return Span{in.buffer.get() + in.next, in.end - in.next};
}

Span take_span(TextInput& in, std::size_t used) {
    in.next += used;
    return Span{in.buffer.get() + in.next, in.end - in.next};
}

bool read_failed(const TextInput& in) { return in.state == InputState::ReadFailed; }

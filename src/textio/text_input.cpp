#include "textio/text_input.h"

#include "byte_chunks.h"

#include <cstring>

namespace {

constexpr unsigned char kCR = 0x0D;
constexpr unsigned char kLF = 0x0A;
constexpr unsigned char kCtrlZ = 0x1A;

void reset(TextInput& in, const OsStream& os) {
    if (!in.buffer) in.buffer.reset(new unsigned char[kReadBlockSize + 1]);
    in.os = os;
    in.is_open = true;
    in.next = in.end = 0;
    in.holding_cr = false;
    in.no_more_reads = false;
    in.read_failed = false;
}

// Drops every CR that an LF follows, in place; returns the new length.
std::size_t collapse_cr_lf(unsigned char* text, std::size_t size) {
    unsigned char* const end = text + size;
    auto* src = static_cast<unsigned char*>(std::memchr(text, kCR, size));
    if (src == nullptr) return size;
    unsigned char* dst = src;
    while (src != end) {
        // src is at a CR.
        if (src + 1 != end && src[1] == kLF) ++src;
        *dst++ = *src++;
        std::size_t plain = copy_up_to(dst, src, end, kCR);
        dst += plain;
        src += plain;
    }
    return static_cast<std::size_t>(dst - text);
}

// Works out in place what one block read from the system yields: the block
// is block[0, size), with the held CR first when there was one. Returns the
// count of characters delivered from the front of the block, and records
// whether a CR is held back and whether reading is over.
std::size_t settle_read_block(TextInput& in, unsigned char* block, std::size_t size) {
    std::size_t held = in.holding_cr ? 1 : 0;
    std::size_t fresh = size - held;
    auto* ctrl_z = static_cast<unsigned char*>(std::memchr(block + held, kCtrlZ, fresh));
    if (ctrl_z != nullptr) {
        std::size_t kept = static_cast<std::size_t>(ctrl_z - (block + held));
        // On a device Ctrl-Z ends only its block, unless nothing precedes it.
        if (in.os.kind != StreamKind::Device || kept == 0) in.no_more_reads = true;
        size = held + kept;
    }
    in.holding_cr = false;
    if (size > 0 && block[size - 1] == kCR && !in.no_more_reads) {
        in.holding_cr = true;
        --size;
    }
    return collapse_cr_lf(block, size);
}

// Fills the buffer with the next characters; false at end of input.
bool refill(TextInput& in) {
    while (!in.no_more_reads) {
        std::size_t held = 0;
        if (in.holding_cr) {
            in.buffer[0] = kCR;
            held = 1;
        }
        std::ptrdiff_t got = os_read(in.os.handle, in.buffer.get() + held, kReadBlockSize);
        if (got < 0) {
            in.read_failed = true;
            got = 0;
        }
        if (got == 0) in.no_more_reads = true;
        in.next = 0;
        in.end = settle_read_block(in, in.buffer.get(), held + static_cast<std::size_t>(got));
        if (in.end > 0) return true;
    }
    return false;
}

}  // namespace

bool open_text_input(TextInput& in, const char* name) {
    OsStream opened;
    if (!os_open_for_reading(name, &opened)) return false;
    reset(in, opened);
    return true;
}

void attach_text_input(TextInput& in, OsHandle handle) { reset(in, os_describe(handle)); }

void close_text_input(TextInput& in) {
    if (in.is_open) os_close(in.os.handle);
    in.is_open = false;
}

int read_char(TextInput& in) {
    if (in.next == in.end && !refill(in)) return kEndOfInput;
    return in.buffer[in.next++];
}

std::size_t read_run(TextInput& in, const unsigned char** run) {
    if (in.next == in.end && !refill(in)) return 0;
    *run = in.buffer.get() + in.next;
    std::size_t size = in.end - in.next;
    in.next = in.end;
    return size;
}

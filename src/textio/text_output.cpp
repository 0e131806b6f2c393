#include "textio/text_output.h"

#include "textio/byte_chunks.h"

#include <algorithm>
#include <cstring>

namespace {

// A stream takes a new handle, and keeps a failure that was not yet taken:
// only take_write_failure clears it.
void reset(TextOutput& out, const OsStream& os, Gathering gathering) {
    bool blocks = gathering == Gathering::StandardBlocks;
    std::size_t block_chars = blocks ? kStandardBlockChars : kNoLimit;
    std::size_t piece_bytes = blocks ? kNoLimit : kFilePieceBytes;
    // Every character of a block can become two bytes.
    std::size_t capacity = (blocks ? 2 * block_chars : piece_bytes) + kOutputRoom;
    if (!out.bytes || out.capacity != capacity) out.bytes.reset(new unsigned char[capacity]);
    out.os = os;
    out.is_open = true;
    out.block_chars = block_chars;
    out.piece_bytes = piece_bytes;
    out.capacity = capacity;
    out.held_chars = out.held_bytes = 0;
}

void drop_held(TextOutput& out) { out.held_chars = out.held_bytes = 0; }

// After a failed write nothing more is sent for the document, and what is
// held is dropped with the ends of documents it held.
void fail(TextOutput& out) {
    out.failed = true;
    out.ends_dropped += out.ends_held;
    out.ends_held = 0;
    drop_held(out);
}

// Sends the first `size` held bytes and moves the rest to the front. Every
// document end held lies in what goes.
void send_front(TextOutput& out, std::size_t size) {
    if (!os_write(out.os.handle, out.bytes.get(), size)) {
        fail(out);
        return;
    }
    out.ends_held = 0;
    std::size_t rest = out.held_bytes - size;
    std::memmove(out.bytes.get(), out.bytes.get() + size, rest);
    out.held_bytes = rest;
}

// The bytes that hold the first `chars` held characters: the walk goes back
// from the end, and an LF is one character with the CR put before it.
std::size_t bytes_of_first(const TextOutput& out, std::size_t chars) {
    std::size_t size = out.held_bytes;
    for (std::size_t past = out.held_chars - chars; past > 0; --past) {
        --size;
        if (out.bytes[size] == '\n') --size;
    }
    return size;
}

// Copies text into the held bytes, each LF as CR LF.
void hold_translated(TextOutput& out, const char* text, std::size_t size) {
    unsigned char* dst = out.bytes.get() + out.held_bytes;
    const auto* src = reinterpret_cast<const unsigned char*>(text);
    const unsigned char* const end = src + size;
    while (src != end) {
        std::size_t plain = copy_up_to(dst, src, end, '\n');
        dst += plain;
        src += plain;
        if (src != end) {
            *dst++ = '\r';
            *dst++ = *src++;
        }
    }
    out.held_bytes = static_cast<std::size_t>(dst - out.bytes.get());
    out.held_chars += size;
}

}  // namespace

CreateResult create_text_output(TextOutput& out, const char* name, const TextInput& input) {
    OsStream opened;
    if (!os_open_for_writing(name, &opened)) return CreateResult::Failed;
    if (same_file(opened, input.os)) {
        os_close(opened.handle);
        return CreateResult::IsTheInput;
    }
    // A file that is already empty, as a new one is, needs no cut.
    if (opened.kind == StreamKind::RegularFile && opened.size > 0 && !os_truncate(opened.handle)) {
        os_close(opened.handle);
        return CreateResult::Failed;
    }
    reset(out, opened, Gathering::FilePieces);
    return CreateResult::Created;
}

void attach_text_output(TextOutput& out, OsHandle handle, Gathering gathering) {
    reset(out, os_describe(handle), gathering);
}

void close_text_output(TextOutput& out) {
    if (!out.is_open) return;
    flush_text_output(out);
    if (!os_close(out.os.handle) && !out.failed) fail(out);
    out.is_open = false;
}

bool writes_into(const TextOutput& out, const TextInput& in) { return same_file(out.os, in.os); }

void send_full(TextOutput& out) {
    while (out.held_chars > out.block_chars) {
        std::size_t size = bytes_of_first(out, out.block_chars);
        out.held_chars -= out.block_chars;
        send_front(out, size);
    }
    while (out.held_bytes >= out.piece_bytes) send_front(out, out.piece_bytes);
}

void hold_text(TextOutput& out, std::string_view text) {
    out.begun = true;
    while (!out.failed && !text.empty()) {
        // Every character may become two bytes; a full block or piece has
        // just gone, so there is room for some.
        std::size_t room = (out.capacity - out.held_bytes) / 2;
        std::size_t take = std::min(text.size(), room);
        hold_translated(out, text.data(), take);
        text.remove_prefix(take);
        send_full(out);
    }
}

void write_text(TextOutput& out, std::string_view text) {
    hold_text(out, text);
    // A device holds nothing back once a write returns.
    if (out.os.kind == StreamKind::Device) flush_text_output(out);
}

void flush_text_output(TextOutput& out) {
    if (out.held_bytes > 0) send_front(out, out.held_bytes);
    // Everything held went out: the next block is counted from nothing.
    out.held_chars = 0;
}

std::size_t take_write_failure(TextOutput& out) {
    std::size_t broken = 0;
    if (out.failed) {
        broken = out.ends_dropped + (out.begun ? 1 : 0);
        out.failed = false;
        out.ends_dropped = 0;
        drop_held(out);
    } else if (out.begun && out.held_bytes > 0) {
        ++out.ends_held;
    }
    out.begun = false;
    return broken;
}

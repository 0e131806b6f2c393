#include "textio/text_output.h"

#include "textio/byte_chunks.h"
#include "textio/translation.h"

#include <algorithm>
#include <cstring>

namespace {

bool counts_chars(OutputMode mode) { return mode != OutputMode::FilePieces; }

// Room for a full block or piece, what the translation may write past it,
// and what it may store past that. In a block every character can be two
// bytes.
constexpr std::size_t kBlockCapacity = 2 * (kStandardBlockChars + kTranslationOverrunChars) + kTranslationStoresPast;
constexpr std::size_t kPieceCapacity = kFilePieceBytes + kTranslationOverrunBytes + kTranslationStoresPast;
static_assert(kBlockCapacity - 2 * kStandardBlockChars >= 2 * kTranslationOverrunChars + kTranslationStoresPast &&
                  kPieceCapacity - kFilePieceBytes >= kTranslationOverrunBytes + kTranslationStoresPast,
              "what the translation writes past a block or piece fits the room behind it");

std::size_t capacity_for(OutputMode mode) { return counts_chars(mode) ? kBlockCapacity : kPieceCapacity; }

// A stream takes a new handle; only clear_output_failure clears a failure.
void reset(TextOutput& out, const OsStream& os, OutputMode mode) {
    std::size_t capacity = capacity_for(mode);
    if (!out.bytes || out.capacity != capacity) out.bytes.reset(new unsigned char[capacity]);
    out.os = os;
    out.is_open = true;
    out.mode = mode;
    out.limit = counts_chars(mode) ? kStandardBlockChars : kFilePieceBytes;
    out.capacity = capacity;
    out.held_chars = out.held_bytes = 0;
}

void drop_held(TextOutput& out) { out.held_chars = out.held_bytes = 0; }

// Sends the first `size` held bytes and moves the rest to the front. After
// a failed write nothing more is sent, and what is held is dropped.
void send_front(TextOutput& out, std::size_t size) {
    if (!os_write(out.os.handle, out.bytes.get(), size)) {
        out.failed = true;
        drop_held(out);
        return;
    }
    out.delivered += size;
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

// Sends each full block or piece that more is held behind.
void send_full(TextOutput& out) {
    if (counts_chars(out.mode)) {
        while (out.held_chars > out.limit) {
            std::size_t size = bytes_of_first(out, out.limit);
            out.held_chars -= out.limit;
            send_front(out, size);
        }
    } else {
        while (out.held_bytes >= out.limit) send_front(out, out.limit);
    }
}

// Copies text behind the held bytes, each LF as CR LF; returns how many
// bytes it became.
std::size_t hold_translated(TextOutput& out, const char* text, std::size_t size) {
    unsigned char* const start = out.bytes.get() + out.held_bytes;
    unsigned char* dst = start;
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
    return static_cast<std::size_t>(dst - start);
}

}  // namespace

CreateResult create_text_output(TextOutput& out, const char* name, const OsStream& input) {
    OsStream opened;
    if (!os_open_for_writing(name, &opened)) return CreateResult::Failed;
    if (same_file(opened, input)) {
        os_close(opened.handle);
        return CreateResult::IsTheInput;
    }
    // A file that is already empty, as a new one is, needs no cut.
    if (opened.kind == StreamKind::RegularFile && opened.size > 0 && !os_truncate(opened.handle)) {
        os_close(opened.handle);
        return CreateResult::Failed;
    }
    reset(out, opened, OutputMode::FilePieces);
    return CreateResult::Created;
}

void attach_text_output(TextOutput& out, const OsStream& os, OutputMode mode) { reset(out, os, mode); }

void close_text_output(TextOutput& out) {
    if (!out.is_open) return;
    flush_text_output(out);
    if (!os_close(out.os.handle)) out.failed = true;
    out.is_open = false;
}

const OsStream& output_os(const TextOutput& out) { return out.os; }

void write_text(TextOutput& out, std::string_view text) {
    while (!out.failed && !text.empty()) {
        // Every character may become two bytes; a full block or piece has
        // just gone, so there is room for some.
        std::size_t take = std::min(text.size(), (out.capacity - out.held_bytes) / 2);
        commit_output(out, Filled{hold_translated(out, text.data(), take), take});
        text.remove_prefix(take);
    }
    hand_over(out);
}

void flush_text_output(TextOutput& out) {
    if (out.held_bytes > 0 && !out.failed) send_front(out, out.held_bytes);
    // Everything held went out: the next block is counted from nothing.
    out.held_chars = 0;
}

bool output_failed(const TextOutput& out) { return out.failed; }

void clear_output_failure(TextOutput& out) {
    if (!out.failed) return;
    out.failed = false;
    drop_held(out);
    out.delivered = out.handed;
}

std::uint64_t bytes_handed(const TextOutput& out) { return out.handed; }
std::uint64_t bytes_delivered(const TextOutput& out) { return out.delivered; }

OutputRoom output_room(TextOutput& out) {
    unsigned char* at = out.bytes.get() + out.held_bytes;
    if (counts_chars(out.mode)) return OutputRoom{at, SIZE_MAX, out.limit - out.held_chars};
    return OutputRoom{at, out.limit - out.held_bytes, kUncounted};
}

void commit_output(TextOutput& out, Filled filled) {
    if (out.failed) return;
    out.held_bytes += filled.bytes;
    if (counts_chars(out.mode)) out.held_chars += filled.chars;
    out.handed += filled.bytes;
    send_full(out);
}

void hand_over(TextOutput& out) {
    if (out.mode == OutputMode::Device) flush_text_output(out);
}

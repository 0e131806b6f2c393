#include "textio/text_output.h"

#include "textio/byte_chunks.h"
#include "textio/translation.h"

#include <algorithm>
#include <cstring>

struct TextOutputState {
    OsStream os;
    bool is_open = false;
    OutputMode mode = OutputMode::StandardBlocks;
    // Made for the mode, as buffer_size_for says.
    std::unique_ptr<unsigned char[]> buffer;
    std::size_t held_bytes = 0;
    // Counted only where blocks are counted in characters.
    std::size_t held_chars = 0;
    // Bytes handed over since the stream was made, and how many of them it
    // is done with; after a failure neither moves until it is cleared.
    std::uint64_t handed = 0;
    std::uint64_t settled = 0;
    bool failed = false;
};

namespace {

bool counts_chars(OutputMode mode) { return mode != OutputMode::FilePieces; }

// Room for a full block or piece, what the translation may write past it,
// and what it may store past that. In a block every character can be two
// bytes.
constexpr std::size_t kBlockBufferSize = 2 * (kStandardBlockChars + kTranslationOverrunChars) + kTranslationStoresPast;
constexpr std::size_t kPieceBufferSize = kFilePieceBytes + kTranslationOverrunBytes + kTranslationStoresPast;

std::size_t buffer_size_for(OutputMode mode) { return counts_chars(mode) ? kBlockBufferSize : kPieceBufferSize; }

// A stream takes a new handle; only clear_output_failure clears a failure.
void reset(TextOutputState& out, const OsStream& os, OutputMode mode) {
    if (!out.buffer || buffer_size_for(out.mode) != buffer_size_for(mode)) {
        out.buffer.reset(new unsigned char[buffer_size_for(mode)]);
    }
    out.os = os;
    out.is_open = true;
    out.mode = mode;
    out.held_chars = out.held_bytes = 0;
}

void drop_held(TextOutputState& out) { out.held_chars = out.held_bytes = 0; }

// Sends the first `size` held bytes and moves the rest to the front. After
// a failed write nothing more is sent, and what is held is dropped.
void send_front(TextOutputState& out, std::size_t size) {
    if (!os_write(out.os, out.buffer.get(), size)) {
        out.failed = true;
        drop_held(out);
        return;
    }
    out.settled += size;
    std::size_t rest = out.held_bytes - size;
    std::memmove(out.buffer.get(), out.buffer.get() + size, rest);
    out.held_bytes = rest;
}

// The bytes that hold the first `chars` held characters: the walk goes back
// from the end, and an LF is one character with the CR put before it.
std::size_t bytes_of_first(const TextOutputState& out, std::size_t chars) {
    std::size_t size = out.held_bytes;
    for (std::size_t past = out.held_chars - chars; past > 0; --past) {
        --size;
        if (out.buffer[size] == '\n') --size;
    }
    return size;
}

// Sends each full block or piece that more is held behind.
void send_full(TextOutputState& out) {
    if (counts_chars(out.mode)) {
        while (out.held_chars > kStandardBlockChars) {
            std::size_t size = bytes_of_first(out, kStandardBlockChars);
            out.held_chars -= kStandardBlockChars;
            send_front(out, size);
        }
    } else {
        while (out.held_bytes >= kFilePieceBytes) send_front(out, kFilePieceBytes);
    }
}

// Copies text behind the held bytes, each LF as CR LF; returns how many
// bytes it became.
std::size_t hold_translated(TextOutputState& out, const char* text, std::size_t size) {
    unsigned char* const start = out.buffer.get() + out.held_bytes;
    unsigned char* dst = start;
    const auto* src = reinterpret_cast<const unsigned char*>(text);
    const unsigned char* const end = src + size;
    while (src != end) {
        std::size_t literal = copy_up_to(dst, src, end, '\n');
        dst += literal;
        src += literal;
        if (src != end) {
            *dst++ = '\r';
            *dst++ = *src++;
        }
    }
    return static_cast<std::size_t>(dst - start);
}

void flush(TextOutputState& out) {
    if (out.held_bytes > 0 && !out.failed) send_front(out, out.held_bytes);
    // Everything held went out: the next block is counted from nothing.
    out.held_chars = 0;
}

void commit(TextOutputState& out, Filled filled) {
    if (out.failed) return;
    out.held_bytes += filled.bytes;
    if (counts_chars(out.mode)) out.held_chars += filled.chars;
    out.handed += filled.bytes;
    send_full(out);
}

}  // namespace

void TextOutputStateDelete::operator()(TextOutputState* state) const { delete state; }

TextOutputState* new_text_output_state() { return new TextOutputState; }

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
    reset(*out.state, opened, OutputMode::FilePieces);
    return CreateResult::Created;
}

void attach_text_output(TextOutput& out, const OsStream& os, OutputMode mode) { reset(*out.state, os, mode); }

void close_text_output(TextOutput& out) {
    TextOutputState& s = *out.state;
    if (!s.is_open) return;
    flush(s);
    if (!os_close(s.os.handle)) s.failed = true;
    s.is_open = false;
}

const OsStream& output_os(const TextOutput& out) { return out.state->os; }

void write_text(TextOutput& out, std::string_view text) {
    TextOutputState& s = *out.state;
    while (!s.failed && !text.empty()) {
        // Every character may become two bytes; a full block or piece has
        // just gone, so there is room for some.
        std::size_t take = std::min(text.size(), (buffer_size_for(s.mode) - s.held_bytes) / 2);
        commit(s, Filled{hold_translated(s, text.data(), take), take});
        text.remove_prefix(take);
    }
    finish_write(out);
}

void flush_text_output(TextOutput& out) { flush(*out.state); }

bool output_failed(const TextOutput& out) { return out.state->failed; }

void clear_output_failure(TextOutput& out) {
    TextOutputState& s = *out.state;
    if (!s.failed) return;
    s.failed = false;
    drop_held(s);
    s.settled = s.handed;
}

std::uint64_t bytes_handed(const TextOutput& out) { return out.state->handed; }
std::uint64_t bytes_settled(const TextOutput& out) { return out.state->settled; }

AvailableBuffer available_buffer(TextOutput& out) {
    TextOutputState& s = *out.state;
    unsigned char* at = s.buffer.get() + s.held_bytes;
    if (counts_chars(s.mode)) return AvailableBuffer{at, SIZE_MAX, kStandardBlockChars - s.held_chars};
    return AvailableBuffer{at, kFilePieceBytes - s.held_bytes, kUncounted};
}

void commit_output(TextOutput& out, Filled filled) { commit(*out.state, filled); }

void finish_write(TextOutput& out) {
    if (out.state->mode == OutputMode::Device) flush(*out.state);
}

#include "textio/text_output.h"

#include "byte_chunks.h"

#include <algorithm>

namespace {

void reset(TextOutput& out, const OsStream& os, std::size_t block_chars) {
    if (!out.bytes || out.block_chars != block_chars) out.bytes.reset(new unsigned char[2 * block_chars]);
    out.os = os;
    out.is_open = true;
    out.block_chars = block_chars;
    out.held_chars = out.held_bytes = 0;
    out.write_failed = false;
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

CreateResult create_text_output(TextOutput& out, const char* name, const FileIdentity& input) {
    OsStream opened;
    if (!os_open_for_writing(name, &opened)) return CreateResult::Failed;
    if (same_regular_file(opened.identity, input)) {
        os_close(opened.handle);
        return CreateResult::IsTheInput;
    }
    if (opened.identity.regular && !os_truncate(opened.handle)) {
        os_close(opened.handle);
        return CreateResult::Failed;
    }
    reset(out, opened, kFileBlockChars);
    return CreateResult::Created;
}

void attach_text_output(TextOutput& out, OsHandle handle, std::size_t block_chars) {
    reset(out, os_describe(handle), block_chars);
}

bool close_text_output(TextOutput& out) {
    if (out.is_open) {
        flush_text_output(out);
        if (!os_close(out.os.handle)) out.write_failed = true;
        out.is_open = false;
    }
    return !out.write_failed;
}

void write_text(TextOutput& out, std::string_view text) {
    const char* next = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        // A full block goes out only when more comes.
        if (out.held_chars == out.block_chars) flush_text_output(out);
        std::size_t take = std::min(left, out.block_chars - out.held_chars);
        hold_translated(out, next, take);
        next += take;
        left -= take;
    }
    // A device holds nothing back once a write returns.
    if (out.os.kind == StreamKind::Device) flush_text_output(out);
}

void flush_text_output(TextOutput& out) {
    if (out.held_bytes > 0 && !os_write(out.os.handle, out.bytes.get(), out.held_bytes)) out.write_failed = true;
    discard_held_output(out);
}

void discard_held_output(TextOutput& out) { out.held_chars = out.held_bytes = 0; }

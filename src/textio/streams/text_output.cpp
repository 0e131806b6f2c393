#include "textio/streams/text_output.h"

#include "textio/charsets/utf8.h"
#include "textio/translation/contract.h"

#include <cstring>
#include <new>

namespace {

bool counts_chars(OutputMode mode) { return mode != OutputMode::FilePieces; }

// Room for a full block or piece, what the translation may write past it,
// and what it may store past that. In a block every character can be two
// bytes.
constexpr std::size_t kBlockBufferSize = 2 * (kStandardBlockChars + kTranslationOverrunChars) + kTranslationStoresPast;
constexpr std::size_t kPieceBufferSize = kFilePieceBytes + kTranslationOverrunBytes + kTranslationStoresPast;

std::size_t buffer_size_for(OutputMode mode) { return counts_chars(mode) ? kBlockBufferSize : kPieceBufferSize; }

// What a block's buffer keeps free for the translation behind the room it
// offers. A block never holds more than two bytes for each of its
// characters, so the room it offers is never less than a window's bytes.
constexpr std::size_t kBlockSlack = kTranslationOverrunBytes + kTranslationStoresPast;
static_assert(kBlockBufferSize - 2 * kStandardBlockChars >= kBlockSlack + kTranslationOverrunBytes,
              "a full block leaves room to write into");

std::size_t smaller(std::size_t a, std::size_t b) { return a < b ? a : b; }

// Where bytes[0, size) stops short of a UTF-8 character that it cuts, the
// start of that character; else size.
std::size_t whole_characters(const unsigned char* bytes, std::size_t size) {
    for (std::size_t back = 1; back <= 3 && back <= size; ++back) {
        unsigned char c = bytes[size - back];
        if ((c & 0xC0) == 0x80) continue;  // a continuation byte
        std::size_t length = utf8_lead(c, true).length;
        return length > back ? size - back : size;
    }
    return size;
}

}  // namespace

// A stream takes a new handle; only clear_output_failure clears a failure.
// Without memory for its buffer, the stream has failed.
void TextOutput::reset(const OsStream& os, OutputMode mode, Opening opening) {
    if (!buffer_ || buffer_size_for(mode_) != buffer_size_for(mode)) {
        buffer_.reset(new (std::nothrow) unsigned char[buffer_size_for(mode)]);
    }
    os_ = os;
    is_open_ = true;
    mode_ = mode;
    opening_ = opening;
    reserved_ = 0;
    buffered_chars_ = buffered_bytes_ = 0;
    if (!buffer_ && !failed_) fail(OsFailure::NoMemory);
}

void TextOutput::drop_buffered() { buffered_chars_ = buffered_bytes_ = 0; }

// A write or the close failed, for the reason the system gave.
void TextOutput::fail(OsFailure why) {
    failure_ = why;
    failed_ = true;
}

// Sends the first `size` buffered bytes and moves the rest to the front.
// After a failed write nothing more is sent, and what is buffered is dropped.
void TextOutput::send_front(std::size_t size) {
    if (writing_behind(behind_)) {
        send_behind(size);
        return;
    }
    if (!os_write(os_, buffer_.get(), size)) {
        fail(os_failure());
        drop_buffered();
        return;
    }
    settled_ += size;
    std::size_t rest = buffered_bytes_ - size;
    std::memmove(buffer_.get(), buffer_.get() + size, rest);
    buffered_bytes_ = rest;
}

// Waits for the piece in flight; false, with the failure kept and what is
// buffered dropped, where it failed.
bool TextOutput::settle() {
    PieceWritten written = settle_write_behind(behind_);
    if (written.failed) {
        fail(written.failure);
        drop_buffered();
        return false;
    }
    settled_ += written.bytes;
    return true;
}

// The same, behind: once the piece before is written, the first `size`
// buffered bytes are written from the buffer they are in, and the rest moves to
// the front of the spare, which takes its place.
void TextOutput::send_behind(std::size_t size) {
    if (!settle()) return;
    const unsigned char* piece = buffer_.get();
    write_piece_behind(behind_, buffer_, size);
    std::size_t rest = buffered_bytes_ - size;
    std::memcpy(buffer_.get(), piece + size, rest);
    buffered_bytes_ = rest;
}

// The bytes that hold the first `chars` buffered characters: the walk goes back
// from the end, and an LF is one character with the CR put before it.
std::size_t TextOutput::bytes_of_first(std::size_t chars) const {
    std::size_t size = buffered_bytes_;
    for (std::size_t past = buffered_chars_ - chars; past > 0; --past) {
        --size;
        if (buffer_[size] == '\n') --size;
    }
    return size;
}

// Sends each full block or piece that more is buffered behind. A console
// shows text, not bytes: its block ends before a character that would be
// cut, which then begins the next, so that each write converts whole.
void TextOutput::send_full() {
    if (counts_chars(mode_)) {
        while (buffered_chars_ > kStandardBlockChars) {
            std::size_t size = bytes_of_first(kStandardBlockChars);
            std::size_t whole = os_.console ? whole_characters(buffer_.get(), size) : size;
            if (whole == 0) whole = size;
            buffered_chars_ -= kStandardBlockChars - (size - whole);
            send_front(whole);
        }
    } else {
        while (buffered_bytes_ >= kFilePieceBytes) send_front(kFilePieceBytes);
    }
}

// Copies text behind the buffered bytes, each LF as CR LF; returns how many
// bytes it became. Three places know that an LF is written as CR LF, each
// in the way its work needs: here, for text written whole; make_char_map,
// which puts the CR into each replacement that the translation writes; and
// bytes_of_first, which counts an LF and its CR as one character.
std::size_t TextOutput::buffer_translated(const char* text, std::size_t size) {
    unsigned char* const start = buffer_.get() + buffered_bytes_;
    unsigned char* dst = start;
    while (size > 0) {
        const void* lf = std::memchr(text, '\n', size);
        std::size_t literal = lf == nullptr ? size : static_cast<std::size_t>(static_cast<const char*>(lf) - text);
        std::memcpy(dst, text, literal);
        dst += literal;
        text += literal;
        size -= literal;
        if (size > 0) {
            *dst++ = '\r';
            *dst++ = '\n';
            ++text;
            --size;
        }
    }
    return static_cast<std::size_t>(dst - start);
}

void TextOutput::flush() {
    if (buffered_bytes_ > 0 && !failed_) send_front(buffered_bytes_);
    settle_output(*this);
    // Everything buffered went out: the next block is counted from nothing.
    buffered_chars_ = 0;
}

void TextOutput::commit(Filled filled) {
    if (failed_) return;
    buffered_bytes_ += filled.bytes;
    if (counts_chars(mode_)) buffered_chars_ += filled.chars;
    handed_ += filled.bytes;
    send_full();
}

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
    out.reset(opened, OutputMode::FilePieces, Opening::OwnFile);
    return CreateResult::Created;
}

void attach_text_output(TextOutput& out, const OsStream& os, OutputMode mode, Opening opening) {
    out.reset(os, mode, opening);
}

void attach_text_output(TextOutput& out, const OsStream& os, OutputMode mode) { out.reset(os, mode, Opening::Given); }

// Writing behind stops before the handle goes: it is left where plain
// writes would have left it.
void TextOutput::stop_behind() {
    PieceWritten written = stop_write_behind(behind_);
    if (written.failed && !failed_) fail(written.failure);
}

void TextOutput::trim() {
    if (reserved_ > 0) os_trim(os_.handle);
    reserved_ = 0;
}

// Whether the stream writes, without a failure, to a regular file it opened
// itself, which it alone writes through: one it may lay out and write
// behind.
bool TextOutput::writes_own_file() const {
    return is_open_ && !failed_ && os_.kind == StreamKind::RegularFile && opening_ == Opening::OwnFile;
}

void reserve_text_output(TextOutput& out, std::uint64_t bytes) {
    if (out.writes_own_file() && os_reserve(out.os_.handle, bytes)) out.reserved_ = bytes;
}

void close_text_output(TextOutput& out) {
    if (!out.is_open_) return;
    out.flush();
    out.stop_behind();
    out.trim();
    if (!os_close(out.os_.handle) && !out.failed_) out.fail(os_failure());
    out.is_open_ = false;
}

OsHandle release_text_output(TextOutput& out) {
    out.flush();
    out.stop_behind();
    out.trim();
    out.is_open_ = false;
    return out.os_.handle;
}

const OsStream& output_os(const TextOutput& out) { return out.os_; }

void restart_text_output(TextOutput& out) {
    if (out.failed_) return;
    out.drop_buffered();
    out.stop_behind();
    if (!os_truncate(out.os_.handle) || !os_rewind(out.os_.handle)) out.fail(os_failure());
    if (out.reserved_ > 0 && !os_reserve(out.os_.handle, out.reserved_)) out.reserved_ = 0;
    out.handed_ = out.settled_ = 0;
}

void write_text(TextOutput& out, std::string_view text) {
    while (!out.failed_ && !text.empty()) {
        // Every character may become two bytes; a full block or piece has
        // just gone, so there is room for some.
        std::size_t take = smaller(text.size(), (buffer_size_for(out.mode_) - out.buffered_bytes_) / 2);
        out.commit(Filled{out.buffer_translated(text.data(), take), take});
        text.remove_prefix(take);
    }
    finish_write(out);
}

void flush_text_output(TextOutput& out) { out.flush(); }

bool write_behind(TextOutput& out) {
    if (writing_behind(out.behind_)) return true;
    if (!out.writes_own_file() || out.mode_ != OutputMode::FilePieces) return false;
    return start_write_behind(out.behind_, out.os_, buffer_size_for(out.mode_));
}

void settle_output(TextOutput& out) {
    if (writing_behind(out.behind_) && !out.failed_) out.settle();
}

bool output_failed(const TextOutput& out) { return out.failed_; }
OsFailure output_failure(const TextOutput& out) { return out.failure_; }

void clear_output_failure(TextOutput& out) {
    if (!out.failed_) return;
    out.failed_ = false;
    out.drop_buffered();
    out.settled_ = out.handed_;
}

std::uint64_t bytes_handed(const TextOutput& out) { return out.handed_; }
std::uint64_t bytes_settled(const TextOutput& out) { return out.settled_; }

AvailableBuffer available_buffer(TextOutput& out) {
    unsigned char* at = out.buffer_.get() + out.buffered_bytes_;
    if (counts_chars(out.mode_)) {
        return AvailableBuffer{at, kBlockBufferSize - out.buffered_bytes_ - kBlockSlack,
                               kStandardBlockChars - out.buffered_chars_};
    }
    return AvailableBuffer{at, kFilePieceBytes - out.buffered_bytes_, kUncounted};
}

void commit_output(TextOutput& out, Filled filled) { out.commit(filled); }

void finish_write(TextOutput& out) {
    if (out.mode_ == OutputMode::Device) out.flush();
}

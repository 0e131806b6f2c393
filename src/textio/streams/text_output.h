// Writing a text stream: each LF is written as CR LF, in blocks or pieces.
//
// A stream owns its buffer and its failure, as a buffered stream should:
// once a write or the close has failed, it sends nothing more and drops what
// it is given, so that what reached the file is a prefix with no gap, until
// the failure is cleared. It knows nothing of documents: it tells how many
// bytes it was handed and how many of them it is done with, and whoever
// knows where documents end counts those a failure broke.
#pragma once

#include "textio/streams/write_behind.h"
#include "textio/system/os_handles.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

// Standard error, and standard output where it is not a file of its own,
// are written in blocks of this many characters, counted as handed over
// (before LF becomes CR LF).
constexpr std::size_t kStandardBlockChars = 4096;
// A document file is written in pieces of exactly this many bytes, so that
// each write starts at a multiple of it; only the last is shorter.
constexpr std::size_t kFilePieceBytes = std::size_t{1024} * 1024;

// How a stream's output is written: in blocks of kStandardBlockChars (a
// standard stream that may share its file with another); in pieces of
// kFilePieceBytes (a file no other stream writes); or, on a device, in
// blocks too, but with nothing held back once a write returns.
enum class OutputMode { StandardBlocks, FilePieces, Device };

enum class CreateResult { Created, Failed, IsTheInput };

// Who writes through the opening of a stream's file: the program alone, for
// a file it opened itself, which may then be written at offsets, behind; or
// anyone, for a handle it was given (standard output, which a shell may
// share with other programs), which is written where the shared position
// is, one plain write after another.
enum class Opening { OwnFile, Given };

// For a producer that writes into the stream's buffer itself: room for at
// least `bytes` bytes and `chars` characters (kUncounted where characters
// are not counted) at `at`, and, behind it, for what the translation may
// write past its limits.
struct AvailableBuffer {
    unsigned char* at;
    std::size_t bytes;
    std::size_t chars;
};
// What was put in the buffer: `bytes` bytes, holding `chars` characters
// (any number, where the stream does not count them).
struct Filled {
    std::size_t bytes;
    std::size_t chars;
};

// A stream's fields are its operations' alone; everything else, tests
// included, goes through the operations.
class TextOutput {
public:
    // Creates or empties a named file, in pieces, unless it is the very
    // file `input` is.
    friend CreateResult create_text_output(TextOutput& out, const char* name, const OsStream& input);
    friend void attach_text_output(TextOutput& out, const OsStream& os, OutputMode mode, Opening opening);
    // A handle the program was given.
    friend void attach_text_output(TextOutput& out, const OsStream& os, OutputMode mode);
    // Writes out what is buffered, then releases the handle; a failure of
    // either stays until it is cleared.
    friend void close_text_output(TextOutput& out);
    // What the stream writes to, for telling whether it is a file being
    // read.
    friend const OsStream& output_os(const TextOutput& out);

    // Starts the stream's file again from nothing, for a document made anew:
    // what is buffered is dropped, the file is cut to length 0 and written from
    // its start. A failure of either stays.
    friend void restart_text_output(TextOutput& out);

    // Writes each full piece while the next is filled, where the system can
    // (textio/streams/write_behind.h) and the stream writes pieces to a
    // regular file of its own opening; returns whether it does. What reaches the file is the
    // same either way, and so are the failures, but that the stream learns
    // of a piece's failure once the next is full, or at settle_output.
    friend bool write_behind(TextOutput& out);
    // Waits until every piece sent is written, so that output_failed and
    // bytes_settled tell of all of it.
    friend void settle_output(TextOutput& out);

    friend void write_text(TextOutput& out, std::string_view text);
    // Sends what is buffered to the system now.
    friend void flush_text_output(TextOutput& out);

    // Lays out room for a document of about `bytes` in a regular file of
    // the stream's own opening, given back at its close or release where
    // the document is shorter. The bytes written are the same either way.
    friend void reserve_text_output(TextOutput& out, std::uint64_t bytes);

    // Hands over the handle after writing out what is buffered, for a caller
    // that closes it its own way (a document put in an old one's place);
    // the stream is then closed, and a failure stays.
    friend OsHandle release_text_output(TextOutput& out);

    friend bool output_failed(const TextOutput& out);
    // Why the system said the write or the close failed.
    friend OsFailure output_failure(const TextOutput& out);
    // Drops what is buffered and takes output again; what was dropped counts as
    // done.
    friend void clear_output_failure(TextOutput& out);
    // Bytes handed over so far, and how many of them the stream is done
    // with: written to the system, or dropped with a failure that was
    // cleared.
    friend std::uint64_t bytes_handed(const TextOutput& out);
    friend std::uint64_t bytes_settled(const TextOutput& out);

    friend AvailableBuffer available_buffer(TextOutput& out);
    // The stream sends each full block or piece.
    friend void commit_output(TextOutput& out, Filled filled);
    // Ends one write operation: the producer may now wait for more, so a
    // device gets everything buffered.
    friend void finish_write(TextOutput& out);

private:
    void reset(const OsStream& os, OutputMode mode, Opening opening);
    void drop_buffered();
    void send_front(std::size_t size);
    void send_behind(std::size_t size);
    bool settle();
    void stop_behind();
    void trim();
    bool writes_own_file() const;
    void fail(OsFailure why);
    std::size_t bytes_of_first(std::size_t chars) const;
    void send_full();
    std::size_t buffer_translated(const char* text, std::size_t size);
    void flush();
    void commit(Filled filled);

    OsStream os_;
    bool is_open_ = false;
    OutputMode mode_ = OutputMode::StandardBlocks;
    Opening opening_ = Opening::Given;
    // Made for the mode, as buffer_size_for says.
    std::unique_ptr<unsigned char[]> buffer_;
    std::size_t buffered_bytes_ = 0;
    // Counted only where blocks are counted in characters.
    std::size_t buffered_chars_ = 0;
    // Bytes handed over since the stream was made, and how many of them it
    // is done with; after a failure neither moves until it is cleared.
    std::uint64_t handed_ = 0;
    std::uint64_t settled_ = 0;
    // The room laid out for the file, which its restart lays out again.
    std::uint64_t reserved_ = 0;
    bool failed_ = false;
    OsFailure failure_ = OsFailure::Other;
    // Declared after the buffer, so that it is closed, with its ring, first.
    WriteBehind behind_;
};

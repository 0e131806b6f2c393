// Writing a text stream: each LF is written as CR LF, in blocks or pieces.
//
// A stream owns its buffer and its failure, as a buffered stream should:
// once a write or the close has failed, it sends nothing more and drops what
// it is given, so that what reached the file is a prefix with no gap, until
// the failure is cleared. It knows nothing of documents: it tells how many
// bytes it was handed and how many of them it is done with, and whoever
// knows where documents end counts those a failure broke.
#pragma once

#include "textio/os_handles.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

// Standard output and standard error, unless they are a file of their own,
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

// The stream's fields are text_output.cpp's alone; everything else goes
// through the operations below.
struct TextOutputState;
TextOutputState* new_text_output_state();
struct TextOutputStateDelete {
    void operator()(TextOutputState* state) const;
};
struct TextOutput {
    std::unique_ptr<TextOutputState, TextOutputStateDelete> state{new_text_output_state()};
};

enum class CreateResult { Created, Failed, IsTheInput };

// Creates or empties a named file, in pieces, unless it is the very file
// `input` is.
CreateResult create_text_output(TextOutput& out, const char* name, const OsStream& input);
void attach_text_output(TextOutput& out, const OsStream& os, OutputMode mode);
// Writes out what is held, then releases the handle; a failure of either
// stays until it is cleared.
void close_text_output(TextOutput& out);
// What the stream writes to, for telling whether it is a file being read.
const OsStream& output_os(const TextOutput& out);

void write_text(TextOutput& out, std::string_view text);
// Sends what is held to the system now.
void flush_text_output(TextOutput& out);

bool output_failed(const TextOutput& out);
// Drops what is held and takes output again; what was dropped counts as done.
void clear_output_failure(TextOutput& out);
// Bytes handed over so far, and how many of them the stream is done with:
// written to the system, or dropped with a failure that was cleared.
std::uint64_t bytes_handed(const TextOutput& out);
std::uint64_t bytes_settled(const TextOutput& out);

// For a producer that writes into the stream's buffer itself: room for at
// least `bytes` bytes and `chars` characters (kUncounted where characters
// are not counted) at `at`, and, behind it, for what the translation may
// write past its limits.
struct AvailableBuffer {
    unsigned char* at;
    std::size_t bytes;
    std::size_t chars;
};
AvailableBuffer available_buffer(TextOutput& out);
// What was put in the buffer: `bytes` bytes, holding `chars` characters
// (any number, where the stream does not count them).
struct Filled {
    std::size_t bytes;
    std::size_t chars;
};
// The stream sends each full block or piece.
void commit_output(TextOutput& out, Filled filled);
// Ends one write operation: the producer may now wait for more, so a device
// gets everything held.
void finish_write(TextOutput& out);

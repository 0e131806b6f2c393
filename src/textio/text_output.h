// Writing a text stream: each LF goes out as CR LF, in blocks or pieces.
//
// A stream owns its failure, as a buffered stream should: once a write has
// failed, it sends nothing more and drops what it is given, so that what
// reached the file is a prefix with no gap, until take_write_failure takes
// the failure at the end of a document.
#pragma once

#include "textio/char_map.h"
#include "textio/os_handles.h"
#include "textio/text_input.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

// Standard output and standard error hold this many characters, counted as
// handed over (before LF becomes CR LF), unless they are a device.
constexpr std::size_t kStandardBlockChars = 4096;
// A document file is written in pieces of exactly this many bytes, so that
// each write starts at a multiple of it; only the last is shorter.
constexpr std::size_t kFilePieceBytes = std::size_t{1024} * 1024;

// The limit a stream does not have: a file's characters are not counted,
// and a standard stream's block is full long before its bytes could be.
constexpr std::size_t kNoLimit = SIZE_MAX;

// The fields are the stream layer's own; everything else goes through the
// operations below.
struct TextOutput {
    OsStream os;
    bool is_open = false;
    // What is held goes out a block at a time once more than `block_chars`
    // characters are held (a standard stream), or a piece at a time once
    // `piece_bytes` bytes are (a document file); the other limit is
    // kNoLimit. Characters are counted only where blocks are.
    std::size_t block_chars = 0;
    std::size_t piece_bytes = 0;
    std::size_t capacity = 0;
    std::unique_ptr<unsigned char[]> bytes;
    std::size_t held_chars = 0;
    std::size_t held_bytes = 0;

    // Whether a write or close has failed since the failure was last taken.
    bool failed = false;
    // Whether anything was written since the last take: a document begun.
    bool begun = false;
    // Documents that ended while their end was still held; they all lie in
    // the first block or piece, which a take leaves at most full. And those
    // whose held end a failed write dropped.
    std::size_t ends_held = 0;
    std::size_t ends_dropped = 0;
};

// How a stream's output is gathered: blocks of kStandardBlockChars for the
// standard streams, pieces of kFilePieceBytes for document files.
enum class Gathering { StandardBlocks, FilePieces };

enum class CreateResult { Created, Failed, IsTheInput };

// Creates or empties a named file, unless it is the very file `input` reads.
CreateResult create_text_output(TextOutput& out, const char* name, const TextInput& input);
void attach_text_output(TextOutput& out, OsHandle handle, Gathering gathering);
// Writes out what is held, then releases the file; a failure stays to be
// taken.
void close_text_output(TextOutput& out);

// Whether writing to `out` would write into the very file `in` reads.
bool writes_into(const TextOutput& out, const TextInput& in);

void write_text(TextOutput& out, std::string_view text);
// Sends what is held to the system now.
void flush_text_output(TextOutput& out);

// Takes the stream's failure at the end of a document: answers how many
// documents a failed write has left incomplete since the last take (this
// one, when it wrote anything, and each earlier one whose end the failed
// write held), or 0 when nothing failed; then the stream takes output again,
// with nothing held. A document whose end is still held is remembered, so
// that a later failure counts it too.
std::size_t take_write_failure(TextOutput& out);

// For the copy between streams, which stores bytes in the held ones itself.
// Room behind a block or piece for what the copy may store past it before
// it sends them.
constexpr std::size_t kOutputRoom = 1024;
// Holds `text` as write_text does, but does not write a device through.
void hold_text(TextOutput& out, std::string_view text);
// Sends each full block or piece that more is held behind, and moves the
// rest to the front.
void send_full(TextOutput& out);

// Writing a text stream: each LF goes out as CR LF, in blocks.
#pragma once

#include "textio/char_map.h"
#include "textio/os_handles.h"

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

struct TextOutput {
    OsStream os;
    bool is_open = false;
    // What is held goes out a block at a time once more than `block_chars`
    // characters are held (a standard stream), or a piece at a time once
    // `piece_bytes` bytes are (a document file); the other limit is
    // kNoLimit.
    std::size_t block_chars = 0;
    std::size_t piece_bytes = 0;
    std::size_t capacity = 0;
    std::unique_ptr<unsigned char[]> bytes;
    std::size_t held_chars = 0;
    std::size_t held_bytes = 0;
    // Set by any write or close that failed; cleared only by whoever reports it.
    bool write_failed = false;
};

// How a stream's output is gathered: blocks of kStandardBlockChars for the
// standard streams, pieces of kFilePieceBytes for document files.
enum class Gathering { StandardBlocks, FilePieces };

enum class CreateResult { Created, Failed, IsTheInput };

// Creates or empties a named file, unless it is the very file `input` names.
CreateResult create_text_output(TextOutput& out, const char* name, const FileIdentity& input);
void attach_text_output(TextOutput& out, OsHandle handle, Gathering gathering);
// Writes out what is held, then releases the file; false if anything failed.
bool close_text_output(TextOutput& out);

void write_text(TextOutput& out, std::string_view text);
// Sends what is held to the system now.
void flush_text_output(TextOutput& out);
// Forgets what is held, unsent.
void discard_held_output(TextOutput& out);

// For the copy between streams, which stores bytes in the held ones itself.
// Room behind a block or piece for what the copy may store past it before
// it sends them.
constexpr std::size_t kOutputRoom = 1024;
// Holds `text` as write_text does, but does not write a device through.
void hold_text(TextOutput& out, std::string_view text);
// Sends each full block or piece that more is held behind, and moves the
// rest to the front.
void send_full(TextOutput& out);

// Writing a text stream: each LF goes out as CR LF, in blocks.
#pragma once

#include "textio/os_handles.h"

#include <cstddef>
#include <memory>
#include <string_view>

// Standard output and standard error hold this many characters, counted as
// handed over (before LF becomes CR LF), unless they are a device.
constexpr std::size_t kStandardBlockChars = 4096;
// A document file holds more: its content is the same either way.
constexpr std::size_t kFileBlockChars = std::size_t{64} * 1024;

struct TextOutput {
    OsStream os;
    bool is_open = false;
    std::size_t block_chars = kFileBlockChars;
    // Room for a block in which every character is an LF.
    std::unique_ptr<unsigned char[]> bytes;
    std::size_t held_chars = 0;
    std::size_t held_bytes = 0;
    // Set by any write or close that failed; cleared only by whoever reports it.
    bool write_failed = false;
};

enum class CreateResult { Created, Failed, IsTheInput };

// Creates or empties a named file, unless it is the very file `input` names.
CreateResult create_text_output(TextOutput& out, const char* name, const FileIdentity& input);
void attach_text_output(TextOutput& out, OsHandle handle, std::size_t block_chars);
// Writes out what is held, then releases the file; false if anything failed.
bool close_text_output(TextOutput& out);

void write_text(TextOutput& out, std::string_view text);
// Sends what is held to the system now.
void flush_text_output(TextOutput& out);
// Forgets what is held, unsent.
void discard_held_output(TextOutput& out);

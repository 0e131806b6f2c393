// Reading a text stream: CR LF arrives as one LF, Ctrl-Z ends the input.
#pragma once

#include "textio/os_handles.h"

#include <cstddef>
#include <memory>

constexpr int kEndOfInput = -1;
constexpr std::size_t kReadBlockSize = std::size_t{64} * 1024;

struct TextInput {
    OsStream os;
    bool is_open = false;
    // Characters ready for the reader, already translated: [next, end).
    std::unique_ptr<unsigned char[]> buffer;
    std::size_t next = 0;
    std::size_t end = 0;
    // A CR that ended the last block: whether it stays depends on the next byte.
    bool holding_cr = false;
    bool no_more_reads = false;  // end of file, Ctrl-Z on a file or pipe, or a failed read
    bool read_failed = false;
};

// Opens a named file; the buffer of an earlier file is reused.
bool open_text_input(TextInput& in, const char* name);
void attach_text_input(TextInput& in, OsHandle handle);
void close_text_input(TextInput& in);

// The next character, 0 to 255, or kEndOfInput.
int read_char(TextInput& in);
// The next run of characters, handed over whole; 0 at end of input.
std::size_t read_run(TextInput& in, const unsigned char** run);

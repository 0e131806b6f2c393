// Reading a text stream: CR LF arrives as one LF, Ctrl-Z ends the input.
#pragma once

#include "textio/os_handles.h"

#include <cstddef>
#include <memory>

constexpr int kEndOfInput = -1;
// Files and pipes are read in large blocks. A device is read as before: what
// one read returns is what its Ctrl-Z rule cuts.
constexpr std::size_t kReadBlockSize = std::size_t{256} * 1024;
constexpr std::size_t kDeviceReadSize = std::size_t{64} * 1024;

// The system copies a block into memory fastest when the block starts a
// page, so the buffer does.
struct PageAlignedDelete {
    void operator()(unsigned char* bytes) const;
};

// Where a stream is: open and reading; at its end (end of file, or Ctrl-Z
// on a file or pipe); stopped by a failed read; or closed, or never opened.
enum class InputState { Closed, Reading, AtEnd, ReadFailed };

struct TextInput {
    OsStream os;
    InputState state = InputState::Closed;
    // The block read last, with a held CR before it, cut at Ctrl-Z and
    // before a CR that ends it. Its span [next, end) is still to be
    // delivered; the CR of each CR LF in it is not yet dropped, and the byte
    // at `end` is never an LF, so a CR that ends the span is a character of
    // its own.
    std::unique_ptr<unsigned char[], PageAlignedDelete> buffer;
    std::size_t next = 0;
    std::size_t end = 0;
    // A CR that ended the last block: whether it stays depends on the next byte.
    bool holding_cr = false;
};

// Opens a named file; the buffer of an earlier file is reused.
bool open_text_input(TextInput& in, const char* name);
void attach_text_input(TextInput& in, OsHandle handle);
void close_text_input(TextInput& in);

// The next character, 0 to 255, or kEndOfInput.
int read_char(TextInput& in);

// Whether the input ended at a failed read, not at its end.
bool read_failed(const TextInput& in);

// Reads until the span holds something; false at end of input.
bool fill_span(TextInput& in);

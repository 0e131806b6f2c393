// Reading a text stream: CR LF arrives as one LF, Ctrl-Z ends the input.
#pragma once

#include "textio/os_handles.h"

#include <cstddef>
#include <memory>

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

// The fields are this stream's own: everything else goes through the
// operations below.
struct TextInput {
    OsStream os;
    InputState state = InputState::Closed;
    // The block read last, with a held CR before it, cut at Ctrl-Z and
    // before a CR that ends it. Its span [next, end) is still to be
    // delivered.
    std::unique_ptr<unsigned char[], PageAlignedDelete> buffer;
    std::size_t next = 0;
    std::size_t end = 0;
    // A CR that ended the last block: whether it stays depends on the next byte.
    bool holding_cr = false;
};

// Opens a named file; the buffer of an earlier file is reused.
bool open_text_input(TextInput& in, const char* name);
void attach_text_input(TextInput& in, const OsStream& os);
void close_text_input(TextInput& in);
// What the stream reads, for telling whether a file is the one it reads.
const OsStream& input_os(const TextInput& in);

// Characters still to be delivered, as the input holds them: the CR of each
// CR LF is still there, for the translation to drop. The byte right after
// them is never an LF, and the translation may load as far past them as it
// says it does.
struct Span {
    const unsigned char* bytes;
    std::size_t size;
};

// The span, read from the system when nothing is left; empty at end of input.
Span next_span(TextInput& in);
// Marks the first `used` bytes of the span delivered; returns the rest.
Span take_span(TextInput& in, std::size_t used);

// Whether the input ended at a failed read, not at its end.
bool read_failed(const TextInput& in);

// Reading a text stream, a span at a time: Ctrl-Z ends the input, and a CR
// that ends one read is held until the next shows whether an LF follows it.
// The CR of each CR LF stays in the span: the translation drops it.
#pragma once

#include "textio/os_handles.h"

#include <cstddef>
#include <memory>

// Files and pipes are read in large blocks. A device is read in smaller
// ones: what one read returns is what its Ctrl-Z rule cuts.
constexpr std::size_t kReadBlockSize = std::size_t{256} * 1024;
constexpr std::size_t kDeviceReadSize = std::size_t{64} * 1024;

// The stream's fields are text_input.cpp's alone; everything else goes
// through the operations below.
struct TextInputState;
TextInputState* new_text_input_state();
struct TextInputStateDelete {
    void operator()(TextInputState* state) const;
};
struct TextInput {
    std::unique_ptr<TextInputState, TextInputStateDelete> state{new_text_input_state()};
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
// Counts the first `used` bytes of the span delivered; returns the rest.
Span take_span(TextInput& in, std::size_t used);

// Whether the input ended at a failed read, not at its end.
bool read_failed(const TextInput& in);

// The copy from an input text stream to an output text stream, in one pass.
#pragma once

#include "textio/streams/text_input.h"
#include "textio/streams/text_output.h"
#include "textio/translation/char_map.h"

#include <cstddef>

// What a producer wrote into the available buffer, the characters those
// bytes hold (0 where the buffer does not count them), and how many bytes
// of its span it took.
struct Written {
    std::size_t bytes;
    std::size_t chars;
    std::size_t consumed;
};

// For characters the map cannot say, and what a text needs around them:
// `plain` says how much of the span, from its start, the map writes (up to
// the first byte it cannot say, or less, where the hook writes something
// there), and keeps what it needs to know of those characters; from there
// the copy hands the span to `write`, which writes what it can into the
// buffer and says what it took. `plain` sees each character again where
// the buffer took fewer than it gave.
struct CopyHook {
    std::size_t (*plain)(void* state, Span span);
    Written (*write)(void* state, Span span, const AvailableBuffer& buffer);
    void* state;
};

// Reads `in` to its end and writes each character's replacement from `map`
// to `out`, under the rules of both streams: each span read is translated
// into the buffer the output stream makes available, and each write is
// finished before the next read, which may wait. Reads no more once `out`
// has failed. With a hook, what follows each stop byte is the hook's.
void copy_text(TextInput& in, TextOutput& out, const CharMap& map, const CopyHook* hook);

// Lets the system read a named file ahead and write its output behind
// while the copy translates, where it can and both are regular files: the
// output's pieces where the output is a file the program opened itself,
// and the input if it is more than a block (a smaller one is read in one
// call, which a ring would only add to). Such an output file has room laid
// out for its likely size first. The bytes are the same either way. Called
// before the document is written, with how many blocks of the input to read
// at once (textio/streams/read_ahead.h).
void overlap_streams(TextInput& in, TextOutput& out, unsigned blocks_ahead);

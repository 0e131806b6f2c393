// Where an input stream's text comes from: a source that the stream asks
// for each block, as a reader wraps a reader. A source reads a file's bytes
// through its BlockReader (textio/streams/block_reader.h) and owns what the
// text is: the file's bytes as they are, under the Ctrl-Z rule
// (raw_text.h), or the text decoded (decoding_source.h). The stream keeps
// its own rules over what comes back: a CR that ends a block waits for the
// next, and the spans keep the translation's contract.
#pragma once

#include "textio/streams/block_reader.h"

#include <cstddef>

enum class SourceStatus { More, End, Failed };

// What one block of text came to: `size` bytes at `bytes`, then whether
// more may follow, the text ended, or a read failed after those bytes (and
// why). The bytes lie as a reader's block does: the stream may write into
// the kRoomBeforeBlock bytes before them and the kRoomAfterBlock after.
struct SourceBlock {
    unsigned char* bytes;
    std::size_t size;
    SourceStatus status;
    OsFailure failure;
};

struct TextSource {
    SourceBlock (*next)(void* state) = nullptr;
    void* state = nullptr;
};

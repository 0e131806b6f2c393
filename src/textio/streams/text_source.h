// Where an input stream's text comes from when it is not a file read as it
// is: a source that the stream asks for each block, as a reader wraps a
// reader. The stream hands the source its block to fill, and keeps its own
// rules over what comes back: a CR that ends a block waits for the next,
// and the spans keep the translation's contract. The source owns what the
// text is: it ends the text where the text ends (its Ctrl-Z included).
#pragma once

#include <cstddef>

enum class SourceStatus { More, End, Failed };

// What one fill gave: `size` bytes at the start of the block, then whether
// more may follow, the text ended, or a read failed after those bytes.
struct SourceBlock {
    std::size_t size;
    SourceStatus status;
};

struct TextSource {
    SourceBlock (*fill)(void* state, unsigned char* block, std::size_t room) = nullptr;
    void* state = nullptr;
};

// A file's bytes as they are, as the text of an input stream: Ctrl-Z ends
// the text of a file or a pipe for good, and nothing after it is read; on
// a device it ends only the block that one read returned, and the text
// where nothing precedes it in its block.
#pragma once

#include "textio/streams/text_source.h"

// A source's fields are its operations' alone.
class RawText {
public:
    // Reads the text of the file that `reader` reads, from where it is.
    friend void start_raw_text(RawText& raw, BlockReader& reader);
    friend TextSource raw_text_source(RawText& raw);

private:
    static SourceBlock next(void* state);

    BlockReader* reader_ = nullptr;
    bool ended_ = false;
};

// Reading a text stream, a span at a time. The stream reads a file through
// its BlockReader, and its text through a source (textio/streams/
// text_source.h): the file's bytes as they are, under the Ctrl-Z rule, or
// the text another source makes of them. A CR that ends one block is held
// until the next shows whether an LF follows it, and the spans keep the
// rules of textio/translation/contract.h.
#pragma once

#include "textio/streams/block_reader.h"
#include "textio/streams/raw_text.h"
#include "textio/streams/text_source.h"
#include "textio/system/os_handles.h"

#include <cstddef>

// Characters still to be delivered, as the input holds them: the CR of each
// CR LF is still there, for the translation to drop. The byte right after
// them is never an LF, and the translation may load as far past them as it
// says it does.
struct Span {
    const unsigned char* bytes;
    std::size_t size;
};

// A stream's fields are its operations' alone; everything else, tests
// included, goes through the operations.
class TextInput {
public:
    // Opens a named file, read as it is; the buffers of an earlier file are
    // reused. False where it cannot be opened, and `why`, where given, says
    // why.
    friend bool open_text_input(TextInput& in, const char* name, OsFailure* why);
    friend bool open_text_input(TextInput& in, const char* name);
    // Reads a handle that is already open, as it is.
    friend void attach_text_input(TextInput& in, const OsStream& os);
    // The text comes from `source` from now on, instead of the file's bytes
    // as they are; the source reads them through input_reader.
    friend void read_through(TextInput& in, TextSource source);
    friend BlockReader& input_reader(TextInput& in);
    // Closes the file.
    friend void close_text_input(TextInput& in);
    // What the stream reads, for telling whether a file is the one it reads.
    friend const OsStream& input_os(const TextInput& in);

    // The span, read from the source when nothing is left; empty at end of
    // input.
    friend Span next_span(TextInput& in);
    // Counts the first `used` bytes of the span delivered; returns the rest.
    friend Span take_span(TextInput& in, std::size_t used);

    // Whether the input ended at a failed read, not at its end, and why.
    friend bool read_failed(const TextInput& in);
    friend OsFailure read_failure(const TextInput& in);

private:
    // Where a stream is: open and reading; at the end of its text; stopped
    // by a failed read; or closed, or never opened.
    enum class Status { Closed, Reading, AtEnd, ReadFailed };

    void reset();
    void read_block();

    BlockReader reader_;
    RawText raw_;
    TextSource source_;
    Status status_ = Status::Closed;
    OsFailure failure_ = OsFailure::Other;
    // The block read last, with a held CR before it, cut before a CR that
    // ends it: its span [next_, end_) is still to be delivered.
    unsigned char* block_ = nullptr;
    std::size_t next_ = 0;
    std::size_t end_ = 0;
    // A CR that ended the last block: whether it stays depends on the next
    // byte.
    bool holding_cr_ = false;
    // Where a held CR is delivered when no block follows it to stand in.
    unsigned char last_cr_[1 + kRoomAfterBlock] = {};
};

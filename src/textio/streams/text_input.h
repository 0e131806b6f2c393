// Reading a text stream, a span at a time: Ctrl-Z ends the input, and a CR
// that ends one read is held until the next shows whether an LF follows it.
// The spans keep the rules of textio/translation/contract.h. A stream reads
// a file as it is, or the text a source gives it (textio/streams/text_source.h).
#pragma once

#include "textio/streams/page_buffer.h"
#include "textio/streams/read_ahead.h"
#include "textio/streams/text_source.h"
#include "textio/system/os_handles.h"

#include <cstddef>

// Files and pipes are read in large blocks. A device is read in smaller
// ones: what one read returns is what its Ctrl-Z rule cuts.
constexpr std::size_t kReadBlockSize = std::size_t{256} * 1024;
constexpr std::size_t kDeviceReadSize = std::size_t{64} * 1024;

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
    // Opens a named file; the buffer of an earlier file is reused.
    friend bool open_text_input(TextInput& in, const char* name);
    friend void attach_text_input(TextInput& in, const OsStream& os);
    // Reads what `source` gives, whose text is already cut where it ends;
    // `os` is the file it comes from, for input_os. Closing the stream
    // closes `os`.
    friend void attach_text_source(TextInput& in, TextSource source, const OsStream& os);
    // Whether the stream is a named file larger than one block, not yet
    // read, which read_ahead would read ahead.
    friend bool worth_reading_ahead(const TextInput& in);
    // Reads the rest of such a file ahead, while what was read is
    // translated, where the system can (textio/streams/read_ahead.h): the
    // same blocks come either way. Called right after open_text_input.
    friend void read_ahead(TextInput& in);
    friend void close_text_input(TextInput& in);
    // What the stream reads, for telling whether a file is the one it reads.
    friend const OsStream& input_os(const TextInput& in);

    // The span, read from the system when nothing is left; empty at end of
    // input.
    friend Span next_span(TextInput& in);
    // Counts the first `used` bytes of the span delivered; returns the rest.
    friend Span take_span(TextInput& in, std::size_t used);

    // Whether the input ended at a failed read, not at its end.
    friend bool read_failed(const TextInput& in);

private:
    // Where a stream is: open and reading; at its end (end of file, or
    // Ctrl-Z on a file or pipe); stopped by a failed read; or closed, or
    // never opened.
    enum class ReadStatus { Closed, Reading, AtEnd, ReadFailed };

    void reset(const OsStream& os);
    void make_buffer();
    std::size_t cut_read_block(unsigned char* block, std::size_t size);
    void read_block();

    OsStream os_;
    ReadStatus status_ = ReadStatus::Closed;
    // The block read last, with a held CR before it, cut at Ctrl-Z and
    // before a CR that ends it, in `block_buffer_`: `buffer_`, or one of the
    // read-ahead's. Its span [next_, end_) is still to be delivered.
    PageBuffer buffer_;
    ReadAhead ahead_;
    unsigned char* block_buffer_ = nullptr;
    std::size_t next_ = 0;
    std::size_t end_ = 0;
    // A CR that ended the last block: whether it stays depends on the next
    // byte.
    bool holding_cr_ = false;
    // Where the text comes from, where it is not os_ read as it is.
    TextSource source_;
};

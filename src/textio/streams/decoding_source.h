// A text read as saved, as a source under the input stream: it reads the
// file's bytes itself and hands the stream its text decoded
// (textio/charsets/decoder.h). The file is read once, as its bytes so far
// say: only UTF-8 that a later byte contradicts is read again from its
// start, in the fallback, and a byte that changed since the first reading
// is found by a hash of the bytes read twice.
#pragma once

#include "textio/charsets/decoder.h"
#include "textio/streams/byte_hash.h"
#include "textio/streams/text_source.h"
#include "textio/system/os_handles.h"

#include <cstdint>
#include <memory>

class DecodingSource {
public:
    // Reads `file`, which stays the caller's, as `reading` asks.
    friend void start_decoding_source(DecodingSource& source, const OsStream& file, Reading reading, Encoding fallback,
                                      const CodePage* code_page);
    friend TextSource text_source_of(DecodingSource& source);

    // Whether the text must be read again, in the fallback: it looked like
    // UTF-8 until a byte contradicted it.
    friend bool contradicted(const DecodingSource& source);
    // From the start of the file again, in the fallback; false where the
    // file cannot be read from its start.
    friend bool read_again_in_fallback(DecodingSource& source);
    // Whether a byte read twice was not the same both times.
    friend bool changed_between_readings(const DecodingSource& source);
    friend bool decoding_read_failed(const DecodingSource& source);
    // Why the system said the read failed.
    friend OsFailure decoding_failure(const DecodingSource& source);
    friend const ReadingOutcome& source_outcome(const DecodingSource& source);
    // The bytes of the file after the Ctrl-Z that ended the text (0 where none
    // did), read where the file's size is not known; false where that read
    // failed.
    friend bool bytes_after_text(DecodingSource& source, std::uint64_t* after);

private:
    static SourceBlock fill(void* state, unsigned char* block, std::size_t room);
    bool read_more();
    void hash(const unsigned char* bytes, std::size_t size);

    OsStream file_;
    Decoder decoder_;
    // The bytes read and not yet decoded: raw_[begin_, end_).
    std::unique_ptr<unsigned char[]> raw_;
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    bool at_end_ = false;
    bool failed_ = false;
    OsFailure failure_ = OsFailure::Other;
    bool first_read_ = true;
    // The bytes read in this reading; in the first, their hash while the
    // text may be read again; in the second, the hash of as many.
    std::uint64_t read_ = 0;
    bool checking_ = false;
    std::uint64_t first_reading_bytes_ = 0;
    std::uint64_t first_reading_hash_ = 0;
    bool changed_ = false;
    ByteHash hash_;
};

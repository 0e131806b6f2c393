// A text read as saved, as a source under the input stream: it takes the
// file's blocks from its reader and hands the stream their text decoded
// (textio/charsets/decoder.h). The file is read once, as its bytes so far
// say: only UTF-8 that a later byte contradicts is read again from its
// start, in the fallback. A byte that differs between the two readings is
// found by a hash of the bytes read twice.
#pragma once

#include "textio/charsets/decoder.h"
#include "textio/streams/block_reader.h"
#include "textio/streams/byte_hash.h"
#include "textio/streams/text_source.h"

#include <cstdint>

// What follows a Ctrl-Z that ended the text: on a regular file, the count
// of its bytes; elsewhere nothing more is read, and it is known only
// whether bytes followed it in the block it was read in.
struct AfterText {
    std::uint64_t bytes = 0;
    bool counted = true;
};

// A stretch of a text handed out as read, made decoded text by decode_next:
// `size` bytes at `text`, of the first `consumed` bytes it was given.
struct DecodedStretch {
    const unsigned char* text;
    std::size_t size;
    std::size_t consumed;
};

class DecodingSource {
public:
    // Reads the file of `reader`, from where it is, as `reading` asks.
    friend void start_decoding_source(DecodingSource& source, BlockReader& reader, Reading reading, Encoding fallback,
                                      const CodePage* code_page);
    friend TextSource text_source_of(DecodingSource& source);
    // A text in UTF-8 is handed out as it was read, for a copy that asks
    // decode_next for its text a stretch at a time; any other, and any text
    // whose blocks cannot be cut where nothing can join the next, decoded.
    // Called after start_decoding_source.
    friend void hand_out_utf8_as_read(DecodingSource& source);
    // Whether the blocks handed out now are the text as it was read.
    friend bool hands_out_as_read(const DecodingSource& source);
    // Whether the text goes on: no Ctrl-Z has ended it, and it is not to be
    // read again.
    friend bool text_goes_on(const DecodingSource& source);
    // The text handed out as read from `at`, with `size` bytes of its block
    // from there, decoded (textio/charsets/decoded_text.h) a stretch at a
    // time, where the copy stopped before what only the decoder reads
    // (textio/charsets/plain_utf8.h). Takes at least one byte; the stretch
    // lasts until the next call.
    friend DecodedStretch decode_next(DecodingSource& source, const unsigned char* at, std::size_t size);
    // Where the copy wrote the plain text from where decode_next would
    // begin itself: the decoder takes it as decoded.
    friend void pass_as_read(DecodingSource& source, const PlainText& written);
    // Where the copy has taken the whole text: what it came to is judged.
    friend void end_of_text(DecodingSource& source);

    // Whether the text must be read again, in the fallback: it looked like
    // UTF-8 until a byte contradicted it.
    friend bool contradicted(const DecodingSource& source);
    // From the start of the file again, in the fallback; false, and why,
    // where the file cannot be read again.
    friend bool read_again_in_fallback(DecodingSource& source, OsFailure* why);
    // Whether a byte read twice was not the same both times.
    friend bool changed_between_readings(const DecodingSource& source);
    friend const ReadingOutcome& source_outcome(const DecodingSource& source);
    friend AfterText after_text(const DecodingSource& source);

private:
    static SourceBlock next(void* state);
    SourceBlock next_as_read();
    SourceBlock next_decoded();
    bool read_more();
    void hash(const unsigned char* bytes, std::size_t size);

    BlockReader* reader_ = nullptr;
    Decoder decoder_;
    // The bytes read and not yet decoded: raw_[begin_, end_), in the block
    // read last, whose room before it took what the block before left.
    unsigned char* raw_ = nullptr;
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    // Those bytes, kept while the next block is read: a character cut by the
    // end of a block, or the start of a file that is too short to choose an
    // encoding by.
    unsigned char left_[kRoomBeforeBlock] = {};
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
    // Where the decoded text is written, with room before and after it.
    PageBuffer text_;
    // Handing out a UTF-8 text as it was read, asked for and being done; the
    // end of the text's last block, once handed out; where the decoder last
    // stopped, and how far it decodes in one stretch.
    bool as_read_asked_ = false;
    bool as_read_ = false;
    const unsigned char* text_end_ = nullptr;
    const unsigned char* decoded_to_ = nullptr;
    std::size_t decode_window_ = 0;
};

#include "textio/streams/decoding_source.h"

#include <cstring>

namespace {

// The decoded text of one block, of which the input stream asks one at a
// time: a quarter of a read, so that what the decoder writes stays in the
// processor's cache until the copy reads it. The first reading takes at
// least a page before the encoding is chosen from it.
constexpr std::size_t kTextBlockSize = kReadBlockSize / 4;
constexpr std::size_t kTextBufferSize = kRoomBeforeBlock + kTextBlockSize + kRoomAfterBlock;
constexpr std::size_t kFirstBlockLeast = kRoomBeforeBlock;
constexpr unsigned char kCtrlZ = 0x1A;
// What the decoder leaves undecoded at the end of a block: a segment of
// marks and the character before it, each of up to four bytes, and a CR.
static_assert(4 * (kSegmentMost + 1) + 1 < kRoomBeforeBlock, "what a block leaves fits before the next");

}  // namespace

void start_decoding_source(DecodingSource& source, BlockReader& reader, Reading reading, Encoding fallback,
                           const CodePage* code_page) {
    source.reader_ = &reader;
    start_decoding(source.decoder_, reading, fallback, code_page);
    source.raw_ = nullptr;
    source.begin_ = source.end_ = 0;
    source.at_end_ = source.failed_ = source.changed_ = false;
    source.failure_ = OsFailure::Other;
    source.first_read_ = true;
    source.read_ = 0;
    source.checking_ = false;
    source.first_reading_bytes_ = 0;
    start_hash(source.hash_);
}

TextSource text_source_of(DecodingSource& source) { return TextSource{&DecodingSource::next, &source}; }

bool contradicted(const DecodingSource& source) { return decoder_state(source.decoder_) == DecoderState::Contradicted; }
bool changed_between_readings(const DecodingSource& source) { return source.changed_; }
const ReadingOutcome& source_outcome(const DecodingSource& source) { return reading_outcome(source.decoder_); }

// In a first reading that may be read again, every byte goes into the
// hash; in the second, as many bytes as the first read, whose hash must be
// the same.
void DecodingSource::hash(const unsigned char* bytes, std::size_t size) {
    if (checking_ && read_ < first_reading_bytes_) {
        std::uint64_t left = first_reading_bytes_ - read_;
        std::size_t take = left < size ? static_cast<std::size_t>(left) : size;
        hash_bytes(hash_, bytes, take);
        if (take == left) {
            changed_ = hash_digest(hash_) != first_reading_hash_;
            checking_ = false;
        }
    } else if (!checking_ && may_be_contradicted(decoder_)) {
        hash_bytes(hash_, bytes, size);
    }
    read_ += size;
}

// Reads the next block behind what is still to decode, which goes in the
// room before it; false where the read failed. The first reading reads on
// until it has a page to choose the encoding by, the file ends, or a Ctrl-Z
// may have ended the text: nothing past the text is read.
bool DecodingSource::read_more() {
    do {
        std::size_t left = end_ - begin_;
        if (left > sizeof left_) {
            // More than the decoder ever leaves: nothing can be read behind it.
            failed_ = true;
            return false;
        }
        if (left > 0) std::memmove(left_, raw_ + begin_, left);
        ReadBlock block = next_block(*reader_);
        if (block.status == ReadStatus::Failed) {
            failure_ = block.failure;
            failed_ = true;
            raw_ = left_;
            begin_ = 0;
            end_ = left;
            return false;
        }
        if (block.status == ReadStatus::End) {
            at_end_ = true;
            // A second reading that ends before the first did is of a changed file.
            if (checking_) changed_ = true;
            raw_ = left_;
            begin_ = 0;
            end_ = left;
            break;
        }
        hash(block.bytes, block.size);
        std::memcpy(block.bytes - left, left_, left);
        raw_ = block.bytes - left;
        begin_ = 0;
        end_ = left + block.size;
    } while (first_read_ && end_ < kFirstBlockLeast && std::memchr(raw_, kCtrlZ, end_) == nullptr);
    if (first_read_) {
        first_read_ = false;
        choose_encoding(decoder_, raw_, end_);
    }
    return true;
}

SourceBlock DecodingSource::next(void* state) {
    DecodingSource& s = *static_cast<DecodingSource*>(state);
    if (!s.text_) s.text_ = make_page_buffer(kTextBufferSize);
    if (!s.text_) return SourceBlock{nullptr, 0, SourceStatus::Failed, OsFailure::Other};
    unsigned char* const text = s.text_.get() + kRoomBeforeBlock;
    std::size_t produced = 0;
    while (decoder_state(s.decoder_) == DecoderState::Decoding && !s.changed_ && !s.failed_ &&
           kTextBlockSize - produced >= kDecodeRoomLeast) {
        if (s.begin_ == s.end_ && !s.at_end_ && !s.read_more()) break;
        Decoder::Step step = decode_text(s.decoder_, s.raw_ + s.begin_, s.end_ - s.begin_, s.at_end_, text + produced,
                                         kTextBlockSize - produced);
        s.begin_ += step.consumed;
        produced += step.produced;
        if (s.at_end_ && s.begin_ == s.end_) break;
        if (step.consumed == 0 && step.produced == 0 && decoder_state(s.decoder_) == DecoderState::Decoding) {
            // Too little room for what comes next: it goes in the next block.
            if (produced > 0) break;
            // A character cut by the end of what was read waits for the rest.
            if (!s.read_more()) break;
        }
    }
    SourceStatus status = SourceStatus::More;
    if (s.failed_ || s.changed_) {
        status = SourceStatus::Failed;
    } else if (decoder_state(s.decoder_) != DecoderState::Decoding || (s.at_end_ && s.begin_ == s.end_)) {
        status = SourceStatus::End;
    }
    return SourceBlock{text, produced, status, s.failure_};
}

bool read_again_in_fallback(DecodingSource& source, OsFailure* why) {
    if (!read_again(*source.reader_, why)) return false;
    source.first_reading_bytes_ = source.read_;
    source.first_reading_hash_ = hash_digest(source.hash_);
    start_hash(source.hash_);
    source.read_ = 0;
    source.checking_ = source.first_reading_bytes_ > 0;
    source.raw_ = nullptr;
    source.begin_ = source.end_ = 0;
    source.at_end_ = source.failed_ = false;
    decode_again_in_fallback(source.decoder_);
    return true;
}

AfterText after_text(const DecodingSource& source) {
    const ReadingOutcome& outcome = reading_outcome(source.decoder_);
    AfterText after;
    if (!outcome.ctrl_z) return after;
    const OsStream& os = reader_os(*source.reader_);
    if (os.kind == StreamKind::RegularFile) {
        bool utf16 = outcome.encoding == Encoding::Utf16Le || outcome.encoding == Encoding::Utf16Be;
        std::uint64_t text_end = outcome.ctrl_z_at + (utf16 ? 2 : 1);
        after.bytes = os.size > text_end ? os.size - text_end : 0;
        return after;
    }
    after.bytes = source.end_ - source.begin_;
    after.counted = false;
    return after;
}

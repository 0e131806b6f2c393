#include "textio/streams/decoding_source.h"

#include <cstring>

namespace {

// Bytes read at once; the first reading takes at least a page before the
// encoding is chosen from it.
constexpr std::size_t kRawSize = std::size_t{256} * 1024;
constexpr std::size_t kFirstBlockLeast = 4096;

}  // namespace

void start_decoding_source(DecodingSource& source, const OsStream& file, Reading reading, Encoding fallback,
                           const CodePage* code_page) {
    source.file_ = file;
    start_decoding(source.decoder_, reading, fallback, code_page);
    if (!source.raw_) source.raw_.reset(new unsigned char[kRawSize]);
    source.begin_ = source.end_ = 0;
    source.at_end_ = source.failed_ = source.changed_ = false;
    source.first_read_ = true;
    source.read_ = 0;
    source.checking_ = false;
    source.first_reading_bytes_ = 0;
    start_hash(source.hash_);
}

TextSource text_source_of(DecodingSource& source) { return TextSource{&DecodingSource::fill, &source}; }

bool contradicted(const DecodingSource& source) { return decoder_state(source.decoder_) == DecoderState::Contradicted; }
bool changed_between_readings(const DecodingSource& source) { return source.changed_; }
bool decoding_read_failed(const DecodingSource& source) { return source.failed_; }
OsFailure decoding_failure(const DecodingSource& source) { return source.failure_; }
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

// Moves what is still to decode to the front and reads behind it; false
// where the read failed.
bool DecodingSource::read_more() {
    std::size_t left = end_ - begin_;
    std::memmove(raw_.get(), raw_.get() + begin_, left);
    begin_ = 0;
    end_ = left;
    do {
        std::ptrdiff_t got = os_read(file_.handle, raw_.get() + end_, kRawSize - end_);
        if (got < 0) {
            failure_ = os_failure();
            failed_ = true;
            return false;
        }
        if (got == 0) {
            at_end_ = true;
            // A second reading that ends before the first did is of a changed file.
            if (checking_) changed_ = true;
            break;
        }
        hash(raw_.get() + end_, static_cast<std::size_t>(got));
        end_ += static_cast<std::size_t>(got);
    } while (first_read_ && end_ < kFirstBlockLeast);
    if (first_read_) {
        first_read_ = false;
        choose_encoding(decoder_, raw_.get(), end_);
    }
    return true;
}

SourceBlock DecodingSource::fill(void* state, unsigned char* block, std::size_t room) {
    DecodingSource& s = *static_cast<DecodingSource*>(state);
    std::size_t produced = 0;
    while (decoder_state(s.decoder_) == DecoderState::Decoding && !s.changed_ && !s.failed_ &&
           room - produced >= kDecodeRoomLeast) {
        if (s.begin_ == s.end_ && !s.at_end_ && !s.read_more()) break;
        Decoder::Step step = decode_text(s.decoder_, s.raw_.get() + s.begin_, s.end_ - s.begin_, s.at_end_,
                                         block + produced, room - produced);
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
    return SourceBlock{produced, status};
}

bool read_again_in_fallback(DecodingSource& source) {
    if (!os_rewind(source.file_.handle)) return false;
    source.first_reading_bytes_ = source.read_;
    source.first_reading_hash_ = hash_digest(source.hash_);
    start_hash(source.hash_);
    source.read_ = 0;
    source.checking_ = source.first_reading_bytes_ > 0;
    source.begin_ = source.end_ = 0;
    source.at_end_ = source.failed_ = false;
    decode_again_in_fallback(source.decoder_);
    return true;
}

bool bytes_after_text(DecodingSource& source, std::uint64_t* after) {
    const ReadingOutcome& outcome = reading_outcome(source.decoder_);
    *after = 0;
    if (!outcome.ctrl_z) return true;
    bool utf16 = outcome.encoding == Encoding::Utf16Le || outcome.encoding == Encoding::Utf16Be;
    std::uint64_t text_end = outcome.ctrl_z_at + (utf16 ? 2 : 1);
    if (source.file_.kind == StreamKind::RegularFile) {
        *after = source.file_.size > text_end ? source.file_.size - text_end : 0;
        return true;
    }
    std::uint64_t count = source.end_ - source.begin_;
    for (;;) {
        std::ptrdiff_t got = os_read(source.file_.handle, source.raw_.get(), kRawSize);
        if (got < 0) return false;
        if (got == 0) break;
        count += static_cast<std::uint64_t>(got);
    }
    *after = count;
    return true;
}

#include "textio/streams/decoding_source.h"

#include <algorithm>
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
// A block handed out as read is cut where nothing can join across, found
// this far back from the end of what was read at most; what is left goes
// before the next block, with room for the held CR that a stream may put
// before it.
constexpr std::size_t kCutSearch = kRoomBeforeBlock / 2;
// The decoder's stretch is this many bytes first, and twice as many each
// time the text needs it again where it left off, up to the most.
constexpr std::size_t kDecodeWindowLeast = 32;
constexpr std::size_t kDecodeWindowMost = 2048;
// A stretch goes in the first three quarters of the text block; the last
// bytes of a text handed out as read, behind it.
constexpr std::size_t kStretchRoom = kTextBlockSize / 4 * 3;
static_assert(5 * kDecodeWindowMost + kDecodeRoomLeast < kStretchRoom, "the decoder's stretch fits");
// Behind a stretch, the byte that marks its end, then the CR a stream may
// put before the bytes that follow.
constexpr std::size_t kStretchEndRoom = 2;
static_assert(kStretchRoom + kStretchEndRoom + kCutSearch + kRoomAfterBlock < kTextBlockSize,
              "a text's last bytes fit behind it");

// Whether `at` begins a character that nothing before it can join: ASCII,
// a letter of the plain text (plain_utf8.h), or a character of three
// bytes that needs no decoder either.
bool starts_alone(const unsigned char* at, std::size_t available) {
    return *at < 0x80 || plain_letter_at(at, available, two_byte_letters()).entry != 0 ||
           plain_three_byte_at(at, available, three_byte_letters()).entry != 0;
}

// Whether bytes[0, at) end with such a character, which nothing before it
// joined and a CR does not wait on, and which the copy takes without the
// decoder where it is all that is left of a block (rtf/unicode_text.h):
// of three bytes, only one that Mac Roman lacks. The decoder would hold any
// other back at the block's end, as a mark might follow it.
bool ends_alone(const unsigned char* bytes, std::size_t at) {
    unsigned char last = bytes[at - 1];
    if (last < 0x80) return last != 0x0D;
    return (at >= 2 && plain_letter_at(bytes + at - 2, 2, two_byte_letters()).entry != 0) ||
           (at >= 3 && is_lacked(plain_three_byte_at(bytes + at - 3, 3, three_byte_letters())));
}

// Where bytes[0, size) may end a block handed out as read: where neither
// side cuts a character and nothing that follows can join what comes
// before; 0 where it may not, as far back as the search goes.
std::size_t safe_cut(const unsigned char* bytes, std::size_t size) {
    std::size_t least = size > kCutSearch ? size - kCutSearch : 1;
    for (std::size_t cut = size - 1; cut >= least && cut < size; --cut) {
        if (starts_alone(bytes + cut, size - cut) && ends_alone(bytes, cut)) return cut;
    }
    return 0;
}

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
    source.as_read_asked_ = source.as_read_ = false;
    source.text_end_ = source.decoded_to_ = nullptr;
    source.decode_window_ = kDecodeWindowLeast;
}

void hand_out_utf8_as_read(DecodingSource& source) { source.as_read_asked_ = true; }
bool hands_out_as_read(const DecodingSource& source) { return source.as_read_; }
bool text_goes_on(const DecodingSource& source) { return decoder_state(source.decoder_) == DecoderState::Decoding; }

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
        as_read_ = as_read_asked_ && reading_outcome(decoder_).encoding == Encoding::Utf8;
    }
    return true;
}

// The next block of the text as it was read, up to where it may be cut; a
// text that cannot be cut within the search is decoded from there on.
SourceBlock DecodingSource::next_as_read() {
    if (failed_ || changed_) return SourceBlock{nullptr, 0, SourceStatus::Failed, failure_};
    if (decoder_state(decoder_) != DecoderState::Decoding) return SourceBlock{nullptr, 0, SourceStatus::End, failure_};
    std::size_t cut = 0;
    for (;;) {
        if (begin_ == end_ && at_end_) return SourceBlock{nullptr, 0, SourceStatus::End, failure_};
        if (at_end_) {
            cut = end_ - begin_;
            break;
        }
        if (begin_ != end_) {
            cut = safe_cut(raw_ + begin_, end_ - begin_);
            // Nothing past a Ctrl-Z is read: the text ends there.
            if (cut == 0 && std::memchr(raw_ + begin_, kCtrlZ, end_ - begin_) != nullptr) cut = end_ - begin_;
            if (cut != 0) break;
            if (end_ - begin_ >= kCutSearch) {
                as_read_ = false;
                return next_decoded();
            }
        }
        if (!read_more()) return SourceBlock{nullptr, 0, SourceStatus::Failed, failure_};
        if (changed_) return SourceBlock{nullptr, 0, SourceStatus::Failed, failure_};
    }
    unsigned char* bytes = raw_ + begin_;
    if (raw_ == left_) {
        // Bytes kept from the block before: handed out where the stream may
        // write around them.
        bytes = text_.get() + kRoomBeforeBlock + kStretchRoom + kStretchEndRoom;
        std::memcpy(bytes, raw_ + begin_, cut);
        begin_ += cut;
    } else {
        // What the block leaves waits for the next, before the stream writes
        // past the end of this one.
        std::size_t left = end_ - begin_ - cut;
        std::memcpy(left_, bytes + cut, left);
        raw_ = left_;
        begin_ = 0;
        end_ = left;
    }
    if (!at_end_ || begin_ != end_) return SourceBlock{bytes, cut, SourceStatus::More, failure_};
    // The stream holds no CR of the text's end back: it is the decoder's.
    text_end_ = bytes + cut;
    return SourceBlock{bytes, cut, SourceStatus::End, failure_};
}

DecodedStretch decode_next(DecodingSource& source, const unsigned char* at, std::size_t size) {
    DecodingSource& s = source;
    unsigned char* text = s.text_.get() + kRoomBeforeBlock;
    // Where the copy stops again where the decoder left off, the decoder
    // decodes more at once.
    if (at == s.decoded_to_) s.decode_window_ = std::min(2 * s.decode_window_, kDecodeWindowMost);
    std::size_t window = std::min(size, s.decode_window_);
    Decoder::Step step{0, 0};
    for (;;) {
        step = decode_text(s.decoder_, at, window, at + window == s.text_end_, text, kStretchRoom);
        // A character that the window cuts, or marks that run past it, take
        // the rest of the block: its end cuts none.
        if (step.consumed > 0 || decoder_state(s.decoder_) != DecoderState::Decoding || window == size) break;
        window = size;
    }
    // Should the decoder still wait at the block's end, it is the text's end
    // to it, so that the copy always goes on.
    if (step.consumed == 0 && decoder_state(s.decoder_) == DecoderState::Decoding)
        step = decode_text(s.decoder_, at, size, true, text, kStretchRoom);
    s.decoded_to_ = at + step.consumed;
    // Whatever followed the stretch, it is not an LF that a CR could join.
    text[step.produced] = 0;
    return DecodedStretch{text, step.produced, step.consumed};
}

void pass_as_read(DecodingSource& source, const PlainText& written) {
    pass_plain(source.decoder_, written);
    source.decode_window_ = kDecodeWindowLeast;
}

void end_of_text(DecodingSource& source) {
    if (source.at_end_ && source.begin_ == source.end_ && !source.failed_ && !source.changed_)
        end_decoding(source.decoder_);
}

SourceBlock DecodingSource::next(void* state) {
    DecodingSource& s = *static_cast<DecodingSource*>(state);
    if (!s.text_) s.text_ = make_page_buffer(kTextBufferSize);
    if (!s.text_) return SourceBlock{nullptr, 0, SourceStatus::Failed, OsFailure::Other};
    if (s.first_read_ && !s.read_more()) return SourceBlock{nullptr, 0, SourceStatus::Failed, s.failure_};
    return s.as_read_ ? s.next_as_read() : s.next_decoded();
}

SourceBlock DecodingSource::next_decoded() {
    DecodingSource& s = *this;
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
    source.as_read_ = false;
    source.text_end_ = source.decoded_to_ = nullptr;
    decode_again_in_fallback(source.decoder_);
    return true;
}

AfterText after_text(const DecodingSource& source) {
    const ReadingOutcome& outcome = reading_outcome(source.decoder_);
    AfterText after;
    if (!outcome.ctrl_z) return after;
    const OsStream& os = reader_os(*source.reader_);
    bool utf16 = outcome.encoding == Encoding::Utf16Le || outcome.encoding == Encoding::Utf16Be;
    std::uint64_t text_end = outcome.ctrl_z_at + (utf16 ? 2 : 1);
    if (os.kind == StreamKind::RegularFile) {
        after.bytes = os.size > text_end ? os.size - text_end : 0;
        return after;
    }
    // What was read with it: the rest of its block.
    after.bytes = source.read_ > text_end ? source.read_ - text_end : 0;
    after.counted = false;
    return after;
}

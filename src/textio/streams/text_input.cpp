#include "textio/streams/text_input.h"

namespace {

constexpr unsigned char kCR = 0x0D;

}  // namespace

// A new file, read as it is.
void TextInput::reset() {
    status_ = Status::Reading;
    failure_ = OsFailure::Other;
    block_ = nullptr;
    next_ = end_ = 0;
    holding_cr_ = false;
    start_raw_text(raw_, reader_);
    source_ = raw_text_source(raw_);
}

// Reads the next block from the source. A CR held from the block before goes
// just before it, in the room its reader leaves there; a CR that ends it is
// held, unless the text ended there.
void TextInput::read_block() {
    SourceBlock got = source_.next(source_.state);
    if (got.status == SourceStatus::End) status_ = Status::AtEnd;
    if (got.status == SourceStatus::Failed) {
        status_ = Status::ReadFailed;
        failure_ = got.failure;
    }
    if (got.bytes == nullptr) {
        // Nothing was read: only a held CR is left to deliver.
        if (!holding_cr_) return;
        block_ = last_cr_;
        block_[0] = kCR;
        block_[1] = 0;
        next_ = 0;
        end_ = 1;
        holding_cr_ = false;
        return;
    }
    block_ = got.bytes - 1;
    next_ = 1;
    if (holding_cr_) {
        block_[0] = kCR;
        next_ = 0;
    }
    end_ = 1 + got.size;
    holding_cr_ = false;
    if (end_ > next_ && block_[end_ - 1] == kCR && status_ == Status::Reading) {
        holding_cr_ = true;
        --end_;
    }
    // Whatever followed the span, it is not an LF that a CR could join.
    block_[end_] = 0;
}

bool open_text_input(TextInput& in, const char* name, OsFailure* why) {
    OsFailure failure = OsFailure::Other;
    if (!open_block_reader(in.reader_, name, &failure)) {
        if (why != nullptr) *why = failure;
        return false;
    }
    in.reset();
    return true;
}

bool open_text_input(TextInput& in, const char* name) { return open_text_input(in, name, nullptr); }

void attach_text_input(TextInput& in, const OsStream& os) {
    attach_block_reader(in.reader_, os);
    in.reset();
}

void read_through(TextInput& in, TextSource source) {
    in.reset();
    in.source_ = source;
}

BlockReader& input_reader(TextInput& in) { return in.reader_; }

void close_text_input(TextInput& in) {
    if (in.status_ != TextInput::Status::Closed) close_block_reader(in.reader_);
    in.status_ = TextInput::Status::Closed;
}

const OsStream& input_os(const TextInput& in) { return reader_os(in.reader_); }

Span next_span(TextInput& in) {
    while (in.next_ == in.end_) {
        if (in.status_ != TextInput::Status::Reading) return Span{nullptr, 0};
        in.read_block();
    }
    return Span{in.block_ + in.next_, in.end_ - in.next_};
}

Span take_span(TextInput& in, std::size_t used) {
    in.next_ += used;
    return Span{in.block_ + in.next_, in.end_ - in.next_};
}

bool read_failed(const TextInput& in) { return in.status_ == TextInput::Status::ReadFailed; }
OsFailure read_failure(const TextInput& in) { return in.failure_; }

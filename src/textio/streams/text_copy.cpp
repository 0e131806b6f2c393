#include "textio/streams/text_copy.h"

#include "textio/translation/translation.h"

#include <cstring>

namespace {

// The plain translation of a span, up to what the buffer takes.
std::size_t copy_mapped(Span span, TextOutput& out, const CharMap& map) {
    AvailableBuffer buffer = available_buffer(out);
    Translated done = translate(span.bytes, span.size, buffer.at, buffer.bytes, buffer.chars, map);
    commit_output(out, Filled{done.bytes, done.chars});
    return done.consumed;
}

// Up to the first stop byte through the map, which that byte, or the span's
// end, keeps within the span's contract; from a stop byte on, the hook's.
std::size_t copy_hooked(Span span, TextOutput& out, const CharMap& map, const CopyHook& hook) {
    const void* stop = std::memchr(span.bytes, hook.stop, span.size);
    std::size_t plain =
        stop == nullptr ? span.size : static_cast<std::size_t>(static_cast<const unsigned char*>(stop) - span.bytes);
    if (plain > 0) return copy_mapped(Span{span.bytes, plain}, out, map);
    Written done = hook.write(hook.state, span, available_buffer(out));
    commit_output(out, Filled{done.bytes, done.chars});
    return done.consumed;
}

}  // namespace

void copy_text(TextInput& in, TextOutput& out, const CharMap& map, const CopyHook* hook) {
    while (!output_failed(out)) {
        Span span = next_span(in);
        if (span.size == 0) return;
        while (span.size > 0 && !output_failed(out)) {
            std::size_t used = hook == nullptr ? copy_mapped(span, out, map) : copy_hooked(span, out, map, *hook);
            span = take_span(in, used);
        }
        finish_write(out);
    }
}

void overlap_streams(TextInput& in, TextOutput& out) {
    BlockReader& reader = input_reader(in);
    if (worth_reading_ahead(reader)) {
        write_behind(out);
        read_ahead(reader);
    }
}

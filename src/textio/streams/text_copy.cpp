#include "textio/streams/text_copy.h"

#include "textio/translation/translation.h"

namespace {

// The plain translation of a span, up to what the buffer takes.
std::size_t copy_mapped(Span span, TextOutput& out, const CharMap& map) {
    AvailableBuffer buffer = available_buffer(out);
    Translated done = translate(span.bytes, span.size, buffer.at, buffer.bytes, buffer.chars, map);
    commit_output(out, Filled{done.bytes, done.chars});
    return done.consumed;
}

// As far as the hook says through the map, which the byte after those, or
// the span's end, keeps within the span's contract; from there on, the
// hook's.
std::size_t copy_hooked(Span span, TextOutput& out, const CharMap& map, const CopyHook& hook) {
    std::size_t plain = hook.plain(hook.state, span);
    if (plain > 0) return copy_mapped(Span{span.bytes, plain}, out, map);
    Written done = hook.write(hook.state, span, available_buffer(out));
    commit_output(out, Filled{done.bytes, done.chars});
    return done.consumed;
}

// A document's likely size: its text's, and a quarter more for the line
// ends and escapes of most texts. Where it is larger, the rest is written
// as it would be; the room it did not use is given back.
std::uint64_t likely_document_size(const BlockReader& reader) {
    std::uint64_t size = reader_os(reader).size;
    return size + size / 4;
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

void overlap_streams(TextInput& in, TextOutput& out, unsigned blocks_ahead) {
    BlockReader& reader = input_reader(in);
    if (worth_reading_ahead(reader)) {
        reserve_text_output(out, likely_document_size(reader));
        write_behind(out);
        read_ahead(reader, blocks_ahead);
    }
}

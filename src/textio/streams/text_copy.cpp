/*
 * Passes text between the two streams' buffers, resuming a span where the last translation
 * stopped.
 */
#include "textio/streams/text_copy.h"

#include "textio/translation/translation.h"

void copy_mapped(TextInput& in, TextOutput& out, const CharMap& map) {
    while (!output_failed(out)) {
        Span span = next_span(in);
        // Empty after a failed read too, which read_failed tells from the end.
        if (span.size == 0) return;
        while (span.size > 0 && !output_failed(out)) {
            AvailableBuffer buffer = available_buffer(out);
            Translated done = translate(span.bytes, span.size, buffer.at, buffer.bytes, buffer.chars, map);
            commit_output(out, Filled{done.bytes, done.chars});
            span = take_span(in, done.consumed);
        }
        finish_write(out);
    }
}

void overlap_streams(TextInput& in, TextOutput& out) {
    // Write-behind starts only for an input worth reading ahead, and read-ahead only once
    // write-behind runs.
    if (worth_reading_ahead(in) && write_behind(out)) read_ahead(in);
}

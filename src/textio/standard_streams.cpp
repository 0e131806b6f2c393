/*
 * Holds the process's one input, output and error stream, each made at its first use, and connects
 * them to the system's handles.
 */
#include "textio/standard_streams.h"

TextInput& standard_input() {
    static TextInput in;
    return in;
}

TextOutput& standard_output() {
    static TextOutput out;
    return out;
}

TextOutput& standard_error() {
    static TextOutput err;
    return err;
}

void start_standard_streams() {
    // Goes first: it may replace a missing handle, which the calls below then fetch.
    os_prepare_standard_handles();
    attach_text_input(standard_input(), os_standard_handle(StandardStream::Input));
    attach_text_output(standard_output(), os_standard_handle(StandardStream::Output), Gathering::StandardBlocks);
    attach_text_output(standard_error(), os_standard_handle(StandardStream::Error), Gathering::StandardBlocks);
}

/*
 * Describes output and error before attaching any stream, because the mode of output depends on
 * whether error writes into the same file.
 */
#include "textio/streams/standard_streams.h"

namespace {

OutputMode mode_of(const OsStream& os) {
    return os.kind == StreamKind::Device ? OutputMode::Device : OutputMode::StandardBlocks;
}

}  // namespace

void start_standard_streams(StandardStreams& streams) {
    os_prepare_standard_handles();
    OsStream out = os_describe(os_standard_handle(StandardStream::Output));
    OsStream err = os_describe(os_standard_handle(StandardStream::Error));
    bool file_of_its_own = out.kind == StreamKind::RegularFile && !same_file(out, err);
    attach_text_input(streams.in, os_describe(os_standard_handle(StandardStream::Input)));
    attach_text_output(streams.out, out, file_of_its_own ? OutputMode::FilePieces : mode_of(out));
    // Error gets StandardBlocks even where it is a regular file: mode_of never picks FilePieces.
    attach_text_output(streams.err, err, mode_of(err));
}

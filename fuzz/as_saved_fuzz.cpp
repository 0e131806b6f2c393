// A document of a text read as saved is the same, with the same account of
// its reading, whether UTF-8 is decoded a stretch at a time, its plain
// part without the decoder, or all of it by the decoder before the copy.
//
// Input: one byte that says how many times the rest is repeated (up to 64,
// past the reader's blocks), then the file's bytes.
#include "as_saved.h"
#include "memory_file.h"

#include <cstdint>
#include <memory>
#include <string>

namespace {

struct Made {
    std::string document;
    AsSavedOutcome outcome;
};

Made make(const std::string& text, bool decode_first) {
    int input_fd = memory_file(text);
    int output_fd = memory_file("");
    auto input = std::make_unique<SavedInput>();
    attach_text_input(input->in, os_describe(input_fd));
    TextOutput out;
    attach_text_output(out, os_describe(output_fd), OutputMode::FilePieces);
    SavedReading how;
    how.decode_first = decode_first;
    Made made{std::string(), convert_as_saved(*input, out, FontFace::Times, how)};
    flush_text_output(out);
    check(!output_failed(out));
    made.document = contents(output_fd);
    close(input_fd);
    close(output_fd);
    return made;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    std::string once(reinterpret_cast<const char*>(data + 1), size - 1);
    std::string text;
    for (unsigned i = 0; i <= data[0] % 64u; ++i) text += once;
    Made first = make(text, true);
    Made at_stretches = make(text, false);
    check(at_stretches.document == first.document);
    const ReadingOutcome& a = at_stretches.outcome.reading;
    const ReadingOutcome& b = first.outcome.reading;
    check(a.encoding == b.encoding && a.found == b.found && a.beyond_ascii == b.beyond_ascii);
    check(a.contradicted_at == b.contradicted_at && a.contradicted_line == b.contradicted_line);
    check(a.stray_bytes == b.stray_bytes && a.broken_bytes == b.broken_bytes);
    check(a.first_broken == b.first_broken && a.first_broken_line == b.first_broken_line);
    check(a.ctrl_z == b.ctrl_z && a.ctrl_z_at == b.ctrl_z_at && a.ctrl_z_line == b.ctrl_z_line);
    check(at_stretches.outcome.lacked == first.outcome.lacked);
    check(at_stretches.outcome.lacked_distinct == first.outcome.lacked_distinct);
    check(at_stretches.outcome.after_ctrl_z.bytes == first.outcome.after_ctrl_z.bytes);
    return 0;
}

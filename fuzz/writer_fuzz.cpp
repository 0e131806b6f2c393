// The whole document for any input, in either font: only the bytes 32 to 127
// and CR LF, the prologue first, "}" last, and the strict decoder of the
// writer's rules gives back exactly the text that was read.
//
// Input: one byte whose lowest bit picks the font, then the file's bytes.
#include "expected_text.h"
#include "memory_file.h"
#include "reading_rules.h"
#include "rtf/rtf_writer.h"
#include "rtf_decoder.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    FontFace font = (data[0] & 1) ? FontFace::Courier : FontFace::Times;
    std::string input(reinterpret_cast<const char*>(data + 1), size - 1);

    int input_fd = memory_file(input);
    int output_fd = memory_file("");
    TextInput in;
    TextOutput out;
    attach_text_input(in, os_describe(input_fd));
    attach_text_output(out, os_describe(output_fd), OutputMode::FilePieces);
    write_rtf_document(in, out, font);
    flush_text_output(out);
    check(!output_failed(out) && !read_failed(in));
    std::string document = contents(output_fd);
    close(input_fd);
    close(output_fd);

    for (std::size_t i = 0; i < document.size(); ++i) {
        auto byte = static_cast<unsigned char>(document[i]);
        if (byte == '\r') {
            check(i + 1 < document.size() && document[i + 1] == '\n');
        } else if (byte == '\n') {
            check(i > 0 && document[i - 1] == '\r');
        } else {
            check(byte >= 32 && byte <= 127);
        }
    }
    const std::string& prologue = font == FontFace::Courier ? courier_prologue() : times_prologue();
    check(document.compare(0, prologue.size(), prologue) == 0);
    check(document.size() > prologue.size() && document.back() == '}');
    std::string body = document.substr(prologue.size(), document.size() - prologue.size() - 1);
    std::string text;
    check(decode_rtf_body(body, &text));
    check(text == read_by_the_rules(input));
    return 0;
}

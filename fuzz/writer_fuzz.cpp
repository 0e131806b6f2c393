// The whole document for any input, in either font: only the bytes 32 to 127
// and CR LF, the prologue first, "}" last, and a decoder for this small part
// of RTF gives back exactly the text that was read.
//
// Input: one byte whose lowest bit picks the font, then the file's bytes.
#include "expected_text.h"
#include "reading_rules.h"
#include "rtf/rtf_writer.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace {

void check(bool holds) {
    if (!holds) std::abort();
}

bool starts_with(const std::string& text, std::size_t at, const char* prefix) {
    return text.compare(at, std::char_traits<char>::length(prefix), prefix) == 0;
}

int hex_value(char digit) {
    if (digit >= '0' && digit <= '9') return digit - '0';
    if (digit >= 'A' && digit <= 'F') return digit - 'A' + 10;
    return -1;
}

// The text that the body of a document encodes; aborts on anything that
// is not one of the writer's translations.
std::string decode(const std::string& body) {
    static const struct {
        const char* written;
        char stands_for;
    } kControls[] = {{"\r\n\\par ", '\n'}, {"\\tab ", '\t'}, {"\\page ", '\f'},
                     {"\\\\", '\\'},       {"\\{", '{'},     {"\\}", '}'}};
    std::string text;
    std::size_t at = 0;
    while (at < body.size()) {
        bool matched = false;
        for (const auto& control : kControls) {
            if (starts_with(body, at, control.written)) {
                text += control.stands_for;
                at += std::char_traits<char>::length(control.written);
                matched = true;
                break;
            }
        }
        if (matched) continue;
        if (starts_with(body, at, "\\'")) {
            check(at + 4 <= body.size());
            int high = hex_value(body[at + 2]);
            int low = hex_value(body[at + 3]);
            check(high >= 0 && low >= 0);
            text += static_cast<char>(high * 16 + low);
            at += 4;
            continue;
        }
        auto byte = static_cast<unsigned char>(body[at]);
        check(byte >= 32 && byte <= 127 && byte != '\\' && byte != '{' && byte != '}');
        text += body[at++];
    }
    return text;
}

int memory_file(const std::string& bytes) {
    int fd = memfd_create("scrivlet-fuzz", 0);
    check(fd >= 0);
    check(write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()));
    check(lseek(fd, 0, SEEK_SET) == 0);
    return fd;
}

std::string contents(int fd) {
    std::string bytes;
    check(lseek(fd, 0, SEEK_SET) == 0);
    char buffer[65536];
    for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) > 0;) bytes.append(buffer, static_cast<std::size_t>(got));
    return bytes;
}

}  // namespace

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
    const std::string& prologue = font == FontFace::Courier ? kCourierPrologue : kTimesPrologue;
    check(document.compare(0, prologue.size(), prologue) == 0);
    check(document.size() > prologue.size() && document.back() == '}');
    std::string body = document.substr(prologue.size(), document.size() - prologue.size() - 1);
    std::string text = read_by_the_rules(input);
    check(decode(body) == text);
    check(body == rtf_body_of(text));
    return 0;
}

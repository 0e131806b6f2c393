// The entry of the browser page's converter: standard input is the one
// file dropped, standard output its document and standard error one line
// that says how it was read, for the page's row. The page names the
// reading and the font:
//
//   scrivlet-page detect|utf-8|windows-1252|as-written times|courier
//
// The file is read twice, once to decide its encoding and once to convert
// it; a file that changed in between gives no document.
#include "messages.h"
#include "rtf/rtf_writer.h"
#include "textio/charsets/decoding.h"
#include "textio/streams/standard_streams.h"
#include "textio/system/os_handles.h"

#include <string>
#include <vector>

namespace {

bool reading_named(const std::string& word, Reading* reading) {
    if (word == "detect")
        *reading = Reading::Detect;
    else if (word == "utf-8")
        *reading = Reading::Utf8;
    else if (word == "windows-1252")
        *reading = Reading::Windows1252;
    else if (word == "as-written")
        *reading = Reading::AsWritten;
    else
        return false;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    StandardStreams streams;
    start_standard_streams(streams);
    std::vector<std::string> arguments = os_arguments(argc, argv);
    Reading reading = Reading::Detect;
    if (arguments.size() != 3 || !reading_named(arguments[1], &reading)) {
        write_text(streams.err, "usage: scrivlet-page detect|utf-8|windows-1252|as-written times|courier\n");
        flush_text_output(streams.err);
        return 2;
    }
    FontFace font = arguments[2] == "courier" ? FontFace::Courier : FontFace::Times;
    Reports reports{streams.err};
    if (reading == Reading::AsWritten) {
        // The bytes as they are, as the console program reads them.
        write_rtf_document(streams.in, streams.out, font);
        close_text_output(streams.out);
        if (read_failed(streams.in))
            report(reports, Problem::Read, "standard input");
        else
            write_text(streams.err, "read as written\n");
        flush_text_output(streams.err);
        return reports.exit_status;
    }
    const OsStream input = input_os(streams.in);
    Survey survey;
    if (!survey_input(streams.in, survey) || !os_rewind(input.handle)) {
        report(reports, Problem::Read, "standard input");
        flush_text_output(streams.err);
        return 1;
    }
    attach_text_input(streams.in, input);
    Encoding encoding = encoding_for(survey, reading, Encoding::Windows1252);
    Decoder decoder = decoder_for(encoding, survey, nullptr);
    decode_input(streams.in, &decoder);
    write_rtf_document(streams.in, streams.out, font);
    close_text_output(streams.out);
    if (read_failed(streams.in) || !count_rest(streams.in) || !same_bytes(decoder, survey)) {
        report(reports, Problem::Read, "standard input");
    } else {
        write_text(streams.err, reading_said(decoder, survey, Encoding::Windows1252, 1252) + "\n");
    }
    flush_text_output(streams.err);
    return reports.exit_status;
}

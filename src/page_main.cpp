// The entry of the browser page's converter: standard input is the one
// file dropped, standard output its document, and standard error what the
// page shows of it: a line for what went wrong, or a line "note: ..." for
// each thing its user may want to act on, and a line "details: ..." of the
// characters Mac Roman lacks that the document keeps as Unicode. The page
// names the reading and the font:
//
//   scrivlet-page as-saved|utf-8|windows-1252|as-written times|courier
//
// As written, the bytes are copied as the console program copies them;
// else the text is read as the drop targets read it, with Windows-1252 for
// a text that is not UTF-8.
#include "as_saved.h"
#include "messages.h"
#include "rtf/rtf_writer.h"
#include "textio/streams/standard_streams.h"
#include "textio/system/os_handles.h"

#include <string>
#include <vector>

namespace {

// The reading the page names; false for a word it does not.
bool reading_named(const std::string& word, bool* as_written, Reading* reading) {
    *as_written = word == "as-written";
    if (word == "as-saved")
        *reading = Reading::AsSaved;
    else if (word == "utf-8")
        *reading = Reading::Utf8;
    else if (word == "windows-1252")
        *reading = Reading::Windows1252;
    else
        return *as_written;
    return true;
}

// The line for what went wrong, naming the stream it went wrong on.
void report_failure(Reports& reports, const ConversionFailure& failure) {
    report(reports, failure.problem, failure.problem == Problem::Write ? kStandardOutputName : kStandardInputName);
}

int convert_as_written(StandardStreams& streams, FontFace font, Reports& reports) {
    write_rtf_document(streams.in, streams.out, font);
    close_text_output(streams.out);
    AsSavedOutcome outcome;
    outcome.read_failed = read_failed(streams.in);
    ConversionFailure failure = first_failure(outcome, streams.out);
    if (failure.failed) report_failure(reports, failure);
    return reports.exit_status;
}

int convert_letters(StandardStreams& streams, FontFace font, Reading reading, Reports& reports) {
    SavedInput input;
    attach_text_input(input.in, input_os(streams.in));
    SavedReading how;
    how.reading = reading;
    AsSavedOutcome outcome = convert_as_saved(input, streams.out, font, how);
    close_text_output(streams.out);
    ConversionFailure failure = first_failure(outcome, streams.out);
    if (failure.failed) {
        report_failure(reports, failure);
        return reports.exit_status;
    }
    for (const std::string& note : as_saved_notes(outcome, 1252, Face::Page)) report_line(reports, "note: " + note);
    LackedDetails details = lacked_details(outcome);
    if (!details.heading.empty()) report_line(reports, "details: " + details.heading);
    for (const std::string& item : details.items) report_line(reports, "kept: " + item);
    return reports.exit_status;
}

}  // namespace

int main(int argc, char** argv) {
    StandardStreams streams;
    start_standard_streams(streams);
    std::vector<std::string> arguments = os_arguments(argc, argv);
    bool as_written = false;
    Reading reading = Reading::AsSaved;
    if (arguments.size() != 3 || !reading_named(arguments[1], &as_written, &reading)) {
        write_text(streams.err, "usage: scrivlet-page as-saved|utf-8|windows-1252|as-written times|courier\n");
        flush_text_output(streams.err);
        return 2;
    }
    FontFace font = arguments[2] == "courier" ? FontFace::Courier : FontFace::Times;
    Reports reports{streams.err, Face::Page};
    int status =
        as_written ? convert_as_written(streams, font, reports) : convert_letters(streams, font, reading, reports);
    flush_text_output(streams.err);
    return status;
}

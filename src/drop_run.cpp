#include "drop_run.h"

#include "messages.h"
#include "run_plan.h"

namespace {

// The number a code page is named by in the words of a reading.
unsigned code_page_number(const SavedReading& reading) {
    return reading.code_page != nullptr ? reading.code_page->number : 1252;
}

// Writes the document of the file open in `input` beside it, into a new
// file that takes the place of an old document only when it is whole. Says
// how the file was read, then what went wrong, in the order a person reads
// them.
void convert_file(const DropPlan& plan, SavedInput& input, TextOutput& document, const std::string& name,
                  Reports& reports) {
    std::string document_name = document_name_for(name);
    OsStream opened;
    OsReplacement replacement;
    switch (os_start_replacement(document_name.c_str(), input_os(input.in), &opened, &replacement)) {
    case Replacing::Failed: report_with_reason(reports, Problem::Create, document_name, os_failure()); return;
    case Replacing::IsTheInput: report(reports, Problem::IsTheInput, document_name); return;
    case Replacing::Started: break;
    }
    attach_text_output(document, opened, OutputMode::FilePieces, Opening::OwnFile);
    AsSavedOutcome outcome = convert_as_saved(input, document, plan.font, plan.reading);
    OsHandle handle = release_text_output(document);
    ConversionFailure made = first_failure(outcome, document);
    clear_output_failure(document);
    if (made.failed) {
        os_abandon_replacement(replacement, handle);
    } else if (!os_finish_replacement(replacement, handle)) {
        made = ConversionFailure{true, Problem::Write, os_failure()};
    }
    if (!outcome.changed && as_saved_worth_saying(outcome)) {
        report_reading(reports, name, as_saved_words(outcome, code_page_number(plan.reading)));
    }
    if (made.failed) {
        std::string_view failed_name = made.problem == Problem::Write ? document_name : name;
        report_with_reason(reports, made.problem, failed_name, made.why,
                           replacement.existed ? document_name : std::string());
    }
}

void convert_dropped(const DropPlan& plan, SavedInput& input, TextOutput& document, const std::string& name,
                     Reports& reports) {
    OsFailure why = OsFailure::Other;
    if (!open_text_input(input.in, name.c_str(), &why)) {
        // Windows refuses to open a folder as it refuses a file that may not be read.
        report_with_reason(reports, Problem::Open, name, os_is_folder(name.c_str()) ? OsFailure::Folder : why);
        return;
    }
    convert_file(plan, input, document, name, reports);
    close_text_input(input.in);
}

}  // namespace

RunOutcome run_drops(const DropPlan& plan, StandardStreams& streams) {
    Reports reports{streams.err};
    // The buffers are made once, for every file in turn.
    SavedInput input;
    TextOutput document;
    for (const std::string& name : plan.names) convert_dropped(plan, input, document, name, reports);
    flush_text_output(streams.err);
    return RunOutcome{reports.exit_status, reports.any};
}

#include "drop_run.h"

#include "messages.h"
#include "run_plan.h"

namespace {

// The number a code page is named by in the notes.
unsigned code_page_number(const SavedReading& reading) {
    return reading.code_page != nullptr ? reading.code_page->number : 1252;
}

// What became of the files so far, for the line that sums the run up.
struct Tally {
    std::size_t made = 0;
    std::string failed;  // "gone.txt (no file of that name), ..."
    bool noted = false;
};

// Says that `file` came to no document, in the line for `problem` that
// names `said` (the file, or its document), with `kept` where an old
// document was kept; and counts it for the summary.
void not_made(Reports& reports, Tally& tally, std::string_view file, Problem problem, std::string_view said,
              OsFailure why, std::string_view kept = {}) {
    report_with_reason(reports, problem, said, why, kept);
    if (!tally.failed.empty()) tally.failed += ", ";
    tally.failed.append(os_shown_name(output_os(reports.err), file))
        .append(" (")
        .append(short_reason(problem, why))
        .append(")");
}

// Writes the document of the file open in `input` beside it, into a new
// file that takes the place of an old document only when it is whole. Says
// what went wrong first; for a document made, what its user may want to
// act on.
void convert_file(const DropPlan& plan, SavedInput& input, TextOutput& document, const std::string& name,
                  Reports& reports, Tally& tally) {
    std::string document_name = document_name_for(name);
    OsStream opened;
    OsReplacement replacement;
    switch (os_start_replacement(document_name.c_str(), input_os(input.in), &opened, &replacement)) {
    case Replacing::Failed:
        not_made(reports, tally, name, Problem::Create, document_name, os_failure_at(replacement.target.c_str()));
        return;
    case Replacing::IsTheInput:
        not_made(reports, tally, name, Problem::IsTheInput, document_name, OsFailure::Other);
        return;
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
        made = ConversionFailure{true, Problem::Write, os_failure_at(replacement.target.c_str())};
    }
    if (made.failed) {
        std::string_view failed_name = made.problem == Problem::Write ? document_name : name;
        not_made(reports, tally, name, made.problem, failed_name, made.why,
                 replacement.existed ? document_name : std::string());
        return;
    }
    ++tally.made;
    for (const std::string& note : as_saved_notes(outcome, code_page_number(plan.reading), plan.face)) {
        report_note(reports, name, note);
        tally.noted = true;
    }
}

void convert_dropped(const DropPlan& plan, SavedInput& input, TextOutput& document, const std::string& name,
                     Reports& reports, Tally& tally) {
    OsFailure why = OsFailure::Other;
    if (!open_text_input(input.in, name.c_str(), &why)) {
        not_made(reports, tally, name, Problem::Open, name, why);
        return;
    }
    convert_file(plan, input, document, name, reports, tally);
    close_text_input(input.in);
}

// "Made all 12 documents", or how many of them, and which files were not,
// each with its reason.
std::string summary(const Tally& tally, std::size_t files) {
    if (tally.failed.empty()) return "Made all " + std::to_string(files) + " documents.";
    return "Made " + std::to_string(tally.made) + " of " + std::to_string(files) +
           " documents; not made: " + tally.failed + ".";
}

}  // namespace

DropOutcome run_drops(const DropPlan& plan, StandardStreams& streams) {
    Reports reports{streams.err, plan.face};
    Tally tally;
    // The buffers are made once, for every file in turn.
    SavedInput input;
    TextOutput document;
    for (const std::string& name : plan.names) convert_dropped(plan, input, document, name, reports, tally);
    if (plan.names.size() > 1) report_line(reports, summary(tally, plan.names.size()));
    flush_text_output(streams.err);
    bool failed = tally.made < plan.names.size();
    return DropOutcome{reports.exit_status, reports.any, failed || tally.noted};
}

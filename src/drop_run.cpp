#include "drop_run.h"

#include "messages.h"
#include "run_plan.h"

namespace {

// The number a code page is named by in the words of a reading.
unsigned code_page_number(const SavedReading& reading) {
    return reading.code_page != nullptr ? reading.code_page->number : 1252;
}

void convert_dropped(const DropPlan& plan, SavedInput& input, TextOutput& document, const std::string& name,
                     Reports& reports) {
    OsStream file;
    if (!os_open_for_reading(name.c_str(), &file)) {
        report(reports, os_is_folder(name.c_str()) ? Problem::Folder : Problem::Open, name);
        return;
    }
    std::string document_name = document_name_for(name);
    switch (create_text_output(document, document_name.c_str(), file)) {
    case CreateResult::Failed: report(reports, Problem::Create, document_name); break;
    case CreateResult::IsTheInput: report(reports, Problem::IsTheInput, document_name); break;
    case CreateResult::Created: {
        AsSavedOutcome outcome = convert_as_saved(input, file, document, plan.font, plan.reading);
        close_text_output(document);
        if (outcome.changed) {
            // Its document would be of no one file.
            clear_output_failure(document);
            os_remove(document_name.c_str());
            report(reports, Problem::Changed, name);
            break;
        }
        if (outcome.read_failed) report(reports, Problem::Read, name);
        if (output_failed(document)) {
            report(reports, Problem::Write, document_name);
            clear_output_failure(document);
        }
        if (as_saved_worth_saying(outcome)) {
            report_reading(reports, name, as_saved_words(outcome, code_page_number(plan.reading)));
        }
        break;
    }
    }
    os_close(file.handle);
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

#include "conversion_run.h"

#include "rtf/rtf_writer.h"
#include "textio/standard_streams.h"

#include <string_view>

namespace {

constexpr std::string_view kStandardInputName = "standard input";
constexpr std::string_view kStandardOutputName = "standard output";

// One line for each document that a failed write left incomplete.
void report_broken(Reports& reports, std::size_t documents, std::string_view output_name) {
    for (; documents > 0; --documents) report(reports, Problem::Write, output_name);
}

void convert_to_standard_output(TextInput& in, std::string_view input_name, FontFace font, Reports& reports) {
    TextOutput& out = standard_output();
    if (writes_into(out, in)) {
        report(reports, Problem::IsTheInput, kStandardOutputName);
        return;
    }
    write_rtf_document(in, out, font);
    if (read_failed(in)) report(reports, Problem::Read, input_name);
    report_broken(reports, take_write_failure(out), kStandardOutputName);
}

void convert_to_derived_file(TextInput& in, const std::string& input_name, TextOutput& out, FontFace font,
                             Reports& reports) {
    std::string output_name = output_name_for(input_name);
    switch (create_text_output(out, output_name.c_str(), in)) {
    case CreateResult::Failed: report(reports, Problem::Create, output_name); return;
    case CreateResult::IsTheInput: report(reports, Problem::IsTheInput, output_name); return;
    case CreateResult::Created: break;
    }
    write_rtf_document(in, out, font);
    if (read_failed(in)) report(reports, Problem::Read, input_name);
    close_text_output(out);
    report_broken(reports, take_write_failure(out), output_name);
}

}  // namespace

std::string output_name_for(const std::string& input_name) { return input_name + ".rtf"; }

void run_conversions(const RunPlan& plan, Reports& reports) {
    if (plan.from_stdin) {
        convert_to_standard_output(standard_input(), kStandardInputName, plan.font, reports);
        return;
    }
    // One pair of streams serves every document in turn, so that their
    // buffers are made once.
    TextInput in;
    TextOutput out;
    for (const std::string& name : plan.names) {
        if (!open_text_input(in, name.c_str())) {
            report(reports, Problem::Open, name);
            continue;
        }
        if (plan.to_stdout) {
            convert_to_standard_output(in, name, plan.font, reports);
        } else {
            convert_to_derived_file(in, name, out, plan.font, reports);
        }
        close_text_input(in);
    }
}

int finish_run(Reports& reports) {
    TextOutput& out = standard_output();
    flush_text_output(out);
    report_broken(reports, take_write_failure(out), kStandardOutputName);
    // Standard output is written out before standard error.
    flush_text_output(standard_error());
    return reports.exit_status;
}

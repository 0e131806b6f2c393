#include "conversion_run.h"

#include "messages.h"
#include "rtf/rtf_writer.h"
#include "textio/standard_streams.h"

#include <string_view>

namespace {

constexpr std::string_view kStandardInputName = "standard input";
constexpr std::string_view kStandardOutputName = "standard output";
constexpr std::string_view kIsTheInput = ": it is the input file";

bool input_intact(const TextInput& in, std::string_view name) {
    if (!in.read_failed) return true;
    report_could_not("read", name);
    return false;
}

// A failed write on standard output is reported once for the document it
// broke, and what is left of that document is not sent.
bool standard_output_intact() {
    TextOutput& out = standard_output();
    if (!out.write_failed) return true;
    discard_held_output(out);
    out.write_failed = false;
    report_could_not("write", kStandardOutputName);
    return false;
}

bool convert_to_standard_output(TextInput& in, std::string_view input_name, FontFace font) {
    TextOutput& out = standard_output();
    if (same_regular_file(in.os.identity, out.os.identity)) {
        report_could_not("write", kStandardOutputName, kIsTheInput);
        return true;
    }
    write_rtf_document(in, out, font);
    bool read_whole = input_intact(in, input_name);
    return standard_output_intact() && read_whole;
}

bool convert_to_derived_file(TextInput& in, const std::string& input_name, TextOutput& out, FontFace font) {
    std::string output_name = output_name_for(input_name);
    switch (create_text_output(out, output_name.c_str(), in.os.identity)) {
    case CreateResult::Failed:
        report_could_not("create", output_name);
        return true;
    case CreateResult::IsTheInput:
        report_could_not("write", output_name, kIsTheInput);
        return true;
    case CreateResult::Created:
        break;
    }
    write_rtf_document(in, out, font);
    bool read_whole = input_intact(in, input_name);
    if (!close_text_output(out)) {
        report_could_not("write", output_name);
        return false;
    }
    return read_whole;
}

}  // namespace

std::string output_name_for(const std::string& input_name) { return input_name + ".rtf"; }

bool run_conversions(const RunPlan& plan) {
    if (plan.from_stdin) return convert_to_standard_output(standard_input(), kStandardInputName, plan.font);

    bool complete = true;
    // One pair of streams serves every document in turn, so that their
    // buffers are made once.
    TextInput in;
    TextOutput out;
    for (const std::string& name : plan.names) {
        if (!open_text_input(in, name.c_str())) {
            report_could_not("open", name);
            continue;
        }
        bool whole = plan.to_stdout ? convert_to_standard_output(in, name, plan.font)
                                    : convert_to_derived_file(in, name, out, plan.font);
        close_text_input(in);
        complete = complete && whole;
    }
    return complete;
}

bool finish_standard_output() {
    flush_text_output(standard_output());
    return standard_output_intact();
}

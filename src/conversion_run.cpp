#include "conversion_run.h"

#include "messages.h"
#include "rtf/rtf_writer.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <string_view>

namespace {

constexpr std::string_view kStandardInputName = "standard input";
constexpr std::string_view kStandardOutputName = "standard output";

// Where the documents written to one output end, in bytes handed to it,
// until those bytes reach the system. A failure breaks every document whose
// end had not: at most a block or piece of them.
struct DocumentEnds {
    std::deque<std::uint64_t> pending;
};

// How many documents a failure of `out` broke, 0 when nothing failed; then
// `out` takes output again. A failure after all was delivered, at the close,
// breaks the last document; on an output never written to, none.
std::size_t documents_broken(DocumentEnds& ends, TextOutput& out) {
    while (!ends.pending.empty() && ends.pending.front() <= bytes_delivered(out)) ends.pending.pop_front();
    if (!output_failed(out)) return 0;
    std::size_t broken = bytes_handed(out) == 0 ? 0 : std::max<std::size_t>(1, ends.pending.size());
    ends.pending.clear();
    clear_output_failure(out);
    return broken;
}

void report_broken(Reports& reports, std::size_t documents, std::string_view output_name) {
    for (; documents > 0; --documents) report(reports, Problem::Write, output_name);
}

// One document from `in` to `out`, and what failed. A document file is
// closed first, since its close may fail too.
void convert(TextInput& in, std::string_view input_name, TextOutput& out, std::string_view output_name,
             DocumentEnds& ends, bool is_document_file, FontFace font, Reports& reports) {
    write_rtf_document(in, out, font);
    if (read_failed(in)) report(reports, Problem::Read, input_name);
    if (is_document_file) close_text_output(out);
    ends.pending.push_back(bytes_handed(out));
    report_broken(reports, documents_broken(ends, out), output_name);
}

// Creates the document file for `name`, or says why not.
bool create_document(TextOutput& file, const std::string& output_name, const TextInput& in, Reports& reports) {
    switch (create_text_output(file, output_name.c_str(), input_os(in))) {
    case CreateResult::Failed: report(reports, Problem::Create, output_name); return false;
    case CreateResult::IsTheInput: report(reports, Problem::IsTheInput, output_name); return false;
    case CreateResult::Created: return true;
    }
    return false;
}

void convert_names(const RunPlan& plan, StandardStreams& streams, DocumentEnds& ends_on_stdout, Reports& reports) {
    // One pair of streams serves every document in turn, so that their
    // buffers are made once.
    TextInput in;
    TextOutput file;
    bool to_stdout = plan.flow == Flow::FilesToStandardOutput;
    for (const std::string& name : plan.names) {
        if (!open_text_input(in, name.c_str())) {
            report(reports, Problem::Open, name);
            continue;
        }
        if (to_stdout && same_file(output_os(streams.out), input_os(in))) {
            report(reports, Problem::IsTheInput, kStandardOutputName);
        } else if (to_stdout) {
            convert(in, name, streams.out, kStandardOutputName, ends_on_stdout, false, plan.font, reports);
        } else {
            std::string output_name = output_name_for(name);
            DocumentEnds ends_in_file;
            if (create_document(file, output_name, in, reports)) {
                convert(in, name, file, output_name, ends_in_file, true, plan.font, reports);
            }
        }
        close_text_input(in);
    }
}

}  // namespace

std::string output_name_for(const std::string& input_name) { return input_name + ".rtf"; }

int run_conversions(const RunPlan& plan, StandardStreams& streams) {
    Reports reports{streams.err};
    DocumentEnds ends_on_stdout;
    if (plan.flow != Flow::StandardInput) {
        convert_names(plan, streams, ends_on_stdout, reports);
    } else if (same_file(output_os(streams.out), input_os(streams.in))) {
        report(reports, Problem::IsTheInput, kStandardOutputName);
    } else {
        convert(streams.in, kStandardInputName, streams.out, kStandardOutputName, ends_on_stdout, false, plan.font,
                reports);
    }
    // Standard output is written out and closed before standard error.
    close_text_output(streams.out);
    report_broken(reports, documents_broken(ends_on_stdout, streams.out), kStandardOutputName);
    flush_text_output(streams.err);
    return exit_status(reports);
}

#include "conversion_run.h"

#include "messages.h"
#include "rtf/rtf_writer.h"
#include "textio/streams/read_ahead.h"
#include "textio/streams/text_copy.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

namespace {

// Standard output, where the documents of a run follow one another, and
// where each ends, in bytes handed to it, until those bytes are settled. A
// failure breaks every document whose end was not: at most a block or piece
// of them.
struct StandardOutput {
    TextOutput& out;
    std::deque<std::uint64_t> pending_ends;
};

// How many documents a failure of standard output broke, 0 when nothing
// failed; then it takes output again. A failure after all was settled, at
// the close, breaks the last document; on an output never written to, none.
std::size_t documents_broken(StandardOutput& stdout_docs) {
    std::deque<std::uint64_t>& ends = stdout_docs.pending_ends;
    TextOutput& out = stdout_docs.out;
    settle_output(out);
    while (!ends.empty() && ends.front() <= bytes_settled(out)) ends.pop_front();
    if (!output_failed(out)) return 0;
    std::size_t broken = bytes_handed(out) == 0 ? 0 : std::max<std::size_t>(1, ends.size());
    ends.clear();
    clear_output_failure(out);
    return broken;
}

void report_broken(StandardOutput& stdout_docs, Reports& reports) {
    for (std::size_t documents = documents_broken(stdout_docs); documents > 0; --documents) {
        report(reports, Problem::Write, kStandardOutputName);
    }
}

void write_document(TextInput& in, std::string_view input_name, TextOutput& out, FontFace font, Reports& reports) {
    write_rtf_document(in, out, font);
    if (read_failed(in)) report(reports, Problem::Read, input_name);
}

// One document to standard output, after those before it.
void convert_to_standard_output(TextInput& in, std::string_view input_name, StandardOutput& stdout_docs, FontFace font,
                                Reports& reports) {
    write_document(in, input_name, stdout_docs.out, font, reports);
    stdout_docs.pending_ends.push_back(bytes_handed(stdout_docs.out));
    report_broken(stdout_docs, reports);
}

// One document into its own file, closed here, since its close may fail too.
void convert_to_file(TextInput& in, std::string_view input_name, TextOutput& file, std::string_view output_name,
                     FontFace font, Reports& reports) {
    write_document(in, input_name, file, font, reports);
    close_text_output(file);
    if (output_failed(file)) {
        report(reports, Problem::Write, output_name);
        clear_output_failure(file);
    }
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

void convert_names(const RunPlan& plan, StandardOutput& stdout_docs, Reports& reports) {
    // One pair of streams serves every document in turn, so that their
    // buffers are made once.
    TextInput in;
    TextOutput file;
    for (const std::string& name : plan.names) {
        if (!open_text_input(in, name.c_str())) {
            report(reports, Problem::Open, name);
            continue;
        }
        if (plan.flow == Flow::FilesToStandardOutput) {
            if (same_file(output_os(stdout_docs.out), input_os(in))) {
                report(reports, Problem::IsTheInput, kStandardOutputName);
            } else {
                overlap_streams(in, stdout_docs.out, ReadAhead::kMostBlocks);
                convert_to_standard_output(in, name, stdout_docs, plan.font, reports);
            }
        } else {
            std::string output_name = document_name_for(name);
            if (create_document(file, output_name, in, reports)) {
                overlap_streams(in, file, ReadAhead::kMostBlocks);
                convert_to_file(in, name, file, output_name, plan.font, reports);
            }
        }
        close_text_input(in);
    }
}

}  // namespace

RunOutcome run_conversions(const RunPlan& plan, StandardStreams& streams) {
    Reports reports{streams.err};
    StandardOutput stdout_docs{streams.out, {}};
    if (plan.flow != Flow::StandardInput) {
        convert_names(plan, stdout_docs, reports);
    } else if (same_file(output_os(streams.out), input_os(streams.in))) {
        report(reports, Problem::IsTheInput, kStandardOutputName);
    } else {
        overlap_streams(streams.in, streams.out, ReadAhead::kMostBlocks);
        convert_to_standard_output(streams.in, kStandardInputName, stdout_docs, plan.font, reports);
    }
    // Standard output is written out and closed before standard error.
    close_text_output(streams.out);
    report_broken(stdout_docs, reports);
    flush_text_output(streams.err);
    return RunOutcome{reports.exit_status, reports.any};
}

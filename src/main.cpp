#include "conversion_run.h"
#include "messages.h"
#include "option_word.h"
#include "textio/streams/standard_streams.h"
#include "textio/system/os_handles.h"

#include <optional>

namespace {

// Files dropped on the program in Explorer, which opened a console for it:
// the first is its option word, so that one file makes nothing. The
// window says where to drop them, and stays until it is read.
void say_where_to_drop(StandardStreams& streams) {
    write_text(streams.err,
               "scrivlet.exe is for the command line. To make documents of files, drop them on "
               "scrivlet-drop.exe (Times-Roman) or scrivlet-drop-courier.exe (Courier) beside it: "
               "letter.txt becomes letter.txt.rtf.\n");
    wait_for_enter(streams.err, streams.in);
}

}  // namespace

int main(int argc, char** argv) {
    StandardStreams streams;
    start_standard_streams(streams);
    std::optional<RunPlan> plan = parse_command_line(os_arguments(argc, argv));
    if (plan) {
        if (argc > 1 && plan->flow != Flow::StandardInput && plan->names.empty() && os_console_of_its_own()) {
            say_where_to_drop(streams);
            return 0;
        }
        return run_conversions(*plan, streams).exit_status;
    }
    // The usage text ends the run with status 0, written or not.
    write_text(streams.out, kUsageText);
    close_text_output(streams.out);
    return 0;
}

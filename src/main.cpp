#include "conversion_run.h"
#include "option_word.h"
#include "textio/streams/standard_streams.h"
#include "textio/system/os_handles.h"

#include <optional>

int main(int argc, char** argv) {
    StandardStreams streams;
    start_standard_streams(streams);
    std::optional<RunPlan> plan = parse_command_line(os_arguments(argc, argv));
    if (plan) return run_conversions(*plan, streams).exit_status;
    // The usage text ends the run with status 0, written or not.
    write_text(streams.out, kUsageText);
    close_text_output(streams.out);
    return 0;
}

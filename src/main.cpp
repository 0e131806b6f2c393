#include "conversion_run.h"
#include "option_word.h"
#include "textio/standard_streams.h"

#include <optional>

int main(int argc, char** argv) {
    start_standard_streams();
    Reports reports;
    std::optional<RunPlan> plan = argc > 1 ? parse_option_word(argc, argv) : no_argument_plan();
    if (plan) {
        run_conversions(*plan, reports);
    } else {
        print_usage();
        // The usage text ends the run with status 0, written or not.
        flush_text_output(standard_output());
        take_write_failure(standard_output());
    }
    return finish_run(reports);
}

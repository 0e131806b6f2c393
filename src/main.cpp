#include "conversion_run.h"
#include "option_word.h"
#include "textio/standard_streams.h"

#include <optional>

int main(int argc, char** argv) {
    start_standard_streams();
    std::optional<RunPlan> plan = argc > 1 ? parse_option_word(argc, argv) : no_argument_plan();
    if (!plan) {
        print_usage();
        // The usage text ends the run with status 0, written or not.
        flush_text_output(standard_output());
        return 0;
    }
    bool complete = run_conversions(*plan);
    // Standard output is written out before standard error.
    complete = finish_standard_output() && complete;
    flush_text_output(standard_error());
    return complete ? 0 : 1;
}

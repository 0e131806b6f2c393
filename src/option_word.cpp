#include "option_word.h"

#include "textio/standard_streams.h"

#include <cstring>

std::optional<RunPlan> parse_option_word(int argc, const char* const* argv) {
    RunPlan plan;
    const char* word = argv[1];
    // Letters count only after a leading "-" in a word of two characters or more.
    if (word[0] == '-' && word[1] != '\0') {
        for (const char* letter = word + 1; *letter != '\0'; ++letter) {
            switch (*letter) {
            case 'I': plan.from_stdin = true; break;
            case 'O': plan.to_stdout = true; break;
            case 'c': plan.font = FontFace::Courier; break;
            case 't': plan.font = FontFace::Times; break;
            case 'h': return std::nullopt;
            default: break;
            }
        }
    }
    plan.names.assign(argv + 2, argv + argc);
    return plan;
}

RunPlan no_argument_plan() {
    RunPlan plan;
    plan.from_stdin = true;
    plan.to_stdout = true;
    return plan;
}

void print_usage() {
    write_text(standard_output(),
               "usage: scrivlet [-[t|c]IO] filenames\n"
               "t = times; c = courier\n"
               "version 1.0\n"
               "I = stdin\n"
               "O=stdout\n"
               "\n");
}

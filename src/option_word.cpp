#include "option_word.h"

const std::string_view kUsageText =
    "usage: scrivlet [-[t|c]IO] filenames\n"
    "t = times; c = courier\n"
    "version " SCRIVLET_VERSION
    "\n"
    "I = stdin\n"
    "O=stdout\n"
    "\n";

std::optional<RunPlan> parse_command_line(const std::vector<std::string>& arguments) {
    RunPlan plan;
    // With no argument at all, standard input is converted.
    if (arguments.size() <= 1) {
        plan.flow = Flow::StandardInput;
        return plan;
    }
    const std::string& word = arguments[1];
    // Letters count only after a leading "-" in a word of two characters or more.
    if (word.size() >= 2 && word[0] == '-') {
        for (char letter : std::string_view(word).substr(1)) {
            switch (letter) {
            case 'I': plan.flow = Flow::StandardInput; break;
            case 'O':
                if (plan.flow == Flow::FilesToDocuments) plan.flow = Flow::FilesToStandardOutput;
                break;
            case 'c': plan.font = FontFace::Courier; break;
            case 't': plan.font = FontFace::Times; break;
            case 'h': return std::nullopt;
            default: break;
            }
        }
    }
    plan.names.assign(arguments.begin() + 2, arguments.end());
    return plan;
}

// Any argument vector gives a plan or the usage text, never a crash; the
// names are always the arguments after the option word.
//
// Input: the arguments, separated by NUL bytes.
#include "option_word.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> arguments{"scrivlet"};
    std::string current;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            arguments.push_back(current);
            current.clear();
        } else {
            current += static_cast<char>(data[i]);
        }
    }
    arguments.push_back(current);

    std::optional<RunPlan> plan = parse_command_line(arguments);
    const std::string& word = arguments[1];
    bool asks_for_usage = word.size() >= 2 && word[0] == '-' && word.find('h') != std::string::npos;
    if (plan.has_value() == asks_for_usage) std::abort();
    if (plan && plan->names != std::vector<std::string>(arguments.begin() + 2, arguments.end())) std::abort();
    return 0;
}

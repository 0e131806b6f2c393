// The command line: the option word, and the names after it.
#pragma once

#include "run_plan.h"

#include <optional>
#include <string_view>

// The plan for a command line, from the program's name on; no plan when the
// option word asks for the usage text.
std::optional<RunPlan> parse_command_line(int argc, const char* const* argv);

extern const std::string_view kUsageText;

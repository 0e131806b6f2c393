// The command line: the option word, and the names after it.
#pragma once

#include "run_plan.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The plan for a command line, from the program's name on; no plan when the
// option word asks for the usage text.
std::optional<RunPlan> parse_command_line(const std::vector<std::string>& arguments);

extern const std::string_view kUsageText;

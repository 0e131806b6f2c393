// The first argument, the option word, and the names after it.
#pragma once

#include "run_plan.h"

#include <optional>

// The plan for a command line with at least one argument after the program's
// name; no plan when the option word asks for the usage text.
std::optional<RunPlan> parse_option_word(int argc, const char* const* argv);

// The plan when there is no argument at all: standard input to standard output.
RunPlan no_argument_plan();

void print_usage();

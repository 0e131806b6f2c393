// Carrying out a plan: one document per input, each stream opened, named and
// closed here.
#pragma once

#include "messages.h"
#include "run_plan.h"

#include <string>

// The input name with ".rtf" appended, whatever its length.
std::string output_name_for(const std::string& input_name);

void run_conversions(const RunPlan& plan, Reports& reports);

// The end of a run: standard output written out, and each document its last
// write left incomplete reported; then standard error. Returns the exit
// status.
int finish_run(Reports& reports);

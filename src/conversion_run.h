// Carrying out a plan: one document per input, each stream opened, named and
// closed here.
#pragma once

#include "run_plan.h"

#include <string>

// The input name with ".rtf" appended, whatever its length.
std::string output_name_for(const std::string& input_name);

// False when a document was left incomplete by a failed read or write.
bool run_conversions(const RunPlan& plan);

// Writes out what standard output still holds; false, after reporting it,
// when that failed.
bool finish_standard_output();

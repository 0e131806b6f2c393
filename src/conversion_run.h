// Carrying out a plan: one document per input, each stream opened, named and
// closed here, and each failure reported.
#pragma once

#include "run_plan.h"
#include "textio/streams/standard_streams.h"

// What a run came to: its exit status, and whether anything was reported.
struct RunOutcome {
    int exit_status;
    bool reported;
};

// Makes the plan's documents; at the end closes standard output, reporting
// the documents a failure there broke, and writes out standard error.
RunOutcome run_conversions(const RunPlan& plan, StandardStreams& streams);

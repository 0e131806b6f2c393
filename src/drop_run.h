// The drop targets' run: each file dropped becomes a document beside it,
// read as it was saved. Each failure, and each note worth acting on, is
// said, the failure first; a run of more than one file ends with a line
// that sums it up.
#pragma once

#include "as_saved.h"
#include "conversion_run.h"

#include <string>
#include <vector>

struct DropPlan {
    FontFace font = FontFace::Times;
    std::vector<std::string> names;
    SavedReading reading;
    // Whose words the lines are in: a drop target's, or scrivlet-utf8's.
    Face face = Face::DropTarget;
};

// What the run said: its status, whether anything was reported, and
// whether any of it is something to act on (a failure, or a note).
struct DropOutcome {
    int exit_status;
    bool reported;
    bool worth_reading;
};

DropOutcome run_drops(const DropPlan& plan, StandardStreams& streams);

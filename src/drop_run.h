// The drop targets' run: each file dropped becomes a document beside it,
// read as it was saved, each failure and each reading worth a word said.
#pragma once

#include "as_saved.h"
#include "conversion_run.h"

#include <string>
#include <vector>

struct DropPlan {
    FontFace font = FontFace::Times;
    std::vector<std::string> names;
    SavedReading reading;
};

RunOutcome run_drops(const DropPlan& plan, StandardStreams& streams);

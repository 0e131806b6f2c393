// The settings of one run, read from the command line.
#pragma once

#include "rtf/font_face.h"

#include <string>
#include <vector>

// Where a run's documents come from and go to.
enum class Flow {
    FilesToDocuments,       // each named input to NAME.rtf beside it
    FilesToStandardOutput,  // each named input's document to standard output, in turn
    StandardInput,          // one document, standard input to standard output; no name is looked at
};

struct RunPlan {
    FontFace font = FontFace::Times;
    Flow flow = Flow::FilesToDocuments;
    std::vector<std::string> names;
};

// The name of an input's document beside it: ".rtf" appended, whatever the
// name's length.
inline std::string document_name_for(const std::string& input_name) { return input_name + ".rtf"; }

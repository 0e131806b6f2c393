// The settings of one run, read from the command line.
#pragma once

#include <string>
#include <vector>

enum class FontFace { Times, Courier };

struct RunPlan {
    FontFace font = FontFace::Times;
    bool from_stdin = false;  // one document, standard input to standard output
    bool to_stdout = false;   // every named input's document to standard output
    std::vector<std::string> names;
};

// The settings of one run, read from the command line.
#pragma once

#include "rtf/font_face.h"
#include "textio/charsets/decoding.h"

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
    // A folder that cannot be opened is said to be one, with what to do
    // instead: the drop targets' users drop folders.
    bool folders_explained = false;
    // How named files are read: as written, as the console program reads
    // them, or in the encoding each was saved in, as the drop targets do,
    // with `fallback` for a file that is not UTF-8.
    Reading reading = Reading::AsWritten;
    Encoding fallback = Encoding::Windows1252;
    const CodePage* code_page = nullptr;
};

// The program's reports on standard error, one line each, and the exit
// status they add up to: a report that a document is incomplete makes it 1,
// the others leave it as it was.
#pragma once

#include "textio/streams/text_output.h"
#include "textio/system/os_handles.h"

#include <string>
#include <string_view>

// The standard streams, as a message names them.
constexpr std::string_view kStandardInputName = "standard input";
constexpr std::string_view kStandardOutputName = "standard output";

enum class Problem {
    Open,        // "Could not open NAME": nothing is made for the input
    Create,      // "Could not create NAME": the document file cannot be made
    IsTheInput,  // "Could not write NAME: it is the input file": nothing is written
    Read,        // "Could not read NAME": the document ends where reading failed
    Changed,     // "Could not read NAME: it changed while it was read; ...": no document is made
    Write,       // "Could not write NAME": the document is incomplete
};

// Where the lines go, whether any was written, and the status so far.
struct Reports {
    TextOutput& err;
    bool any = false;
    int exit_status = 0;
};

// Writes the line for `problem`, naming the file as typed: byte for byte,
// but where Windows must show a character in a code page that lacks it.
void report(Reports& reports, Problem problem, std::string_view name);
// For the drop targets, whose users have no manual at hand: the line with
// the reason the system gave, in words a person can act on, and, where
// `kept` names an old document that was kept, that it was.
void report_with_reason(Reports& reports, Problem problem, std::string_view name, OsFailure why,
                        std::string_view kept = {});
// Writes "NAME: WORDS", what reading the file came to; the status stays.
void report_reading(Reports& reports, std::string_view name, const std::string& words);

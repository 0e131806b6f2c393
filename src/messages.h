// The program's reports on standard error, one line each, and the exit
// status they add up to: a report that a document is incomplete or not made
// makes it 1, the others leave it as it was.
#pragma once

#include "textio/streams/text_input.h"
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

// Who the lines are for, which decides how a reason's advice ends: the
// console program gives no reasons; a drop target's user drops the text
// again; the user of scrivlet-utf8 converts it again; the page's chooses it
// again.
enum class Face { Console, DropTarget, Command, Page };

// What the face's user does to make a document again: "drop" the text on a
// drop target, or "convert" it.
std::string_view remaking(Face face);

// Where the lines go, for whom, whether any was written, and the status so
// far.
struct Reports {
    TextOutput& err;
    Face face = Face::Console;
    bool any = false;
    int exit_status = 0;
};

// Writes the line for `problem`, naming the file as typed: byte for byte,
// but where Windows must show a character in a code page that lacks it.
void report(Reports& reports, Problem problem, std::string_view name);
// For the faces, whose users have no manual at hand: the line with the
// reason the system gave, in words a person can act on, and, where `kept`
// names an old document that was kept, that it was.
void report_with_reason(Reports& reports, Problem problem, std::string_view name, OsFailure why,
                        std::string_view kept = {});
// Writes "NAME: NOTE", something about a file's document its user may want
// to act on; the status stays.
void report_note(Reports& reports, std::string_view name, const std::string& note);
// Writes a line of the program's own; the status stays.
void report_line(Reports& reports, const std::string& line);

// For a window that closes with the program: asks for Enter on `err`, and
// waits until it is pressed on `in`, or `in` ends.
void wait_for_enter(TextOutput& err, TextInput& in);

// The reason of a failure in a few words, for the summary of a run
// ("no file of that name").
std::string_view short_reason(Problem problem, OsFailure why);

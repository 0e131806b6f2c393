/*
 * Builds one line of text for each failure or note and sends it to standard error, keeping in the
 * caller's Reports whether anything was said and the exit status so far. A failure line is put
 * together from a verb, the file's name, and either the problem's fixed words or advice chosen by
 * the system's failure and by who is reading. Lines for a Reports leave through one helper, which
 * clears a failed write. Apart from these, short reasons are given for a run's summary, and a
 * window is held open until Enter.
 */
#include "messages.h"

#include "textio/system/os_handles.h"

#include <string>

namespace {

// The part of a failure line that depends on the problem alone. The detail brings its own colon,
// as it is put right after the name, and the views point at string literals, so they outlive the
// call.
struct Wording {
    std::string_view verb;
    std::string_view detail;
    bool incomplete;
};

Wording wording_of(Problem problem) {
    switch (problem) {
    case Problem::Open: return {"open", "", false};
    case Problem::Create: return {"create", "", false};
    case Problem::IsTheInput: return {"write", ": it is the input file", false};
    case Problem::Read: return {"read", "", true};
    case Problem::Changed: return {"read", ": it changed while it was read", true};
    case Problem::Write: return {"write", "", true};
    }
    // Reached only by a value outside the enum, which is worded as a failed write.
    return {"write", "", true};
}

// Handed over at once, so that on a console a line of up to a block's
// 4096 characters goes out in one write, whole. A failed write to standard
// error has nowhere to be reported; the next line starts afresh.
void send_line(Reports& reports, const std::string& line) {
    // The any flag is set whether or not this write works: it tells that there was something to
    // say, not that it was seen.
    write_text(reports.err, line);
    clear_output_failure(reports.err);
    reports.any = true;
}

// How a reason's advice ends, as the face's user makes the document.
std::string again(Face face) {
    // The page is taken first because remaking knows two verbs and would answer "convert" for it.
    if (face == Face::Page) return "choose the text again";
    return std::string(remaking(face)) + " the text again";
}

// What a person can make of a failure, and do about it; empty where the
// system said nothing a person can act on.
std::string reason(Problem problem, OsFailure why, Face face) {
    // Decides which file "it" is in the answer: the text for Open and Read, the document for
    // Create and Write. IsTheInput and Changed have words of their own and do not come here.
    const bool reading = problem == Problem::Open || problem == Problem::Read;
    // At a drop target this reads ", then drop the text again". It is added only where the advice
    // names something to do first.
    const std::string then = ", then " + again(face);
    switch (why) {
    case OsFailure::Missing:
        return reading ? "there is no file of that name; it may have been moved, renamed or deleted"
                       : "its folder is no longer there";
    case OsFailure::FolderMissing: return "its folder is not there; it may have been moved, renamed or deleted";
    case OsFailure::DriveMissing: return "the drive it is on is not there; connect it" + then;
    case OsFailure::Folder:
        if (!reading) return "a folder of that name is in the way";
        return face == Face::DropTarget ? "it is a folder: open it and drop the files in it"
                                        : "it is a folder: give the names of the files in it";
    case OsFailure::NotAllowed:
        if (reading) return "you are not allowed to read it";
        return face == Face::DropTarget ? "you are not allowed to write in its folder; copy the text to a folder of "
                                          "your own, such as Documents, and drop it from there"
                                        : "you are not allowed to write in its folder; copy the text to a folder of "
                                          "your own and convert it there";
    // The old document is meant here whatever the problem was, so reading is not asked.
    case OsFailure::ReadOnlyFile:
        return face == Face::DropTarget
                   ? "the old document is read-only; clear Read-only in its Properties, or delete it" + then
                   : "the old document is read-only; let it be written (chmod u+w), or delete it" + then;
    case OsFailure::ReadOnlyDisk: return "the disk is read-only; copy the text to a disk you may write to" + then;
    case OsFailure::InUse:
        return reading ? "another program holds it; close that program" + then
                       : "another program holds it (a word processor that shows it, say); close that program" + then;
    case OsFailure::DiskFull: return "the disk is full; make room on it" + then;
    case OsFailure::NameTooLong:
        return reading ? "its name is too long for the system; give it a shorter name"
                       : "its name is too long for the system; give the text a shorter name" + then;
    case OsFailure::PathTooLong:
        return reading ? "its path is too long for the system; move it to a folder with a shorter path"
                       : "its path is too long for the system; move the text to a folder with a shorter path" + then;
    case OsFailure::BadName:
        return reading ? "the system does not take that name"
                       : "the system does not take that name; rename the text" + then;
    case OsFailure::TooManyOpen: return "too many files are open; close some programs" + then;
    case OsFailure::FileTooBig:
        return reading ? "it is larger than the system lets a program read"
                       : "it would be larger than this disk or the system lets a file be";
    case OsFailure::NoMemory: return "the computer has no memory left for it; close some programs" + then;
    // Leaves the answer empty, so that the caller adds no colon and no reason after the name.
    case OsFailure::Other: break;
    }
    return "";
}

}  // namespace

std::string_view remaking(Face face) { return face == Face::DropTarget ? "drop" : "convert"; }

// Other has no advice, so whatever the face, only the problem's own words can follow the name.
void report(Reports& reports, Problem problem, std::string_view name) {
    report_with_reason(reports, problem, name, OsFailure::Other);
}

// For example, Create with DiskFull for letter.txt.rtf at a drop target gives "Could not create
// letter.txt.rtf: the disk is full; make room on it, then drop the text again".
void report_with_reason(Reports& reports, Problem problem, std::string_view name, OsFailure why,
                        std::string_view kept) {
    Wording wording = wording_of(problem);
    // A problem's own words stand; the others take the system's reason.
    std::string detail(wording.detail);
    // Tested before the face, so the console's line gets this advice too, with "convert" as its
    // verb.
    if (problem == Problem::Changed) {
        detail.append("; ").append(remaking(reports.face)).append(" it again once it is saved");
    } else if (detail.empty() && reports.face != Face::Console) {
        std::string said = reason(problem, why, reports.face);
        if (!said.empty()) detail = ": " + said;
    }
    const OsStream& err = output_os(reports.err);
    std::string line = "Could not ";
    line.append(wording.verb).append(" ").append(os_shown_name(err, name)).append(detail);
    if (!kept.empty()) line.append("; the old ").append(os_shown_name(err, kept)).append(" is kept as it was");
    line.append("\n");
    send_line(reports, line);
    // The status is only ever raised here, so a later line cannot hide an earlier incomplete
    // document. Open, Create and IsTheInput leave it alone.
    if (wording.incomplete) reports.exit_status = 1;
}

// The note goes through os_shown_name as the name does, since it too may hold characters the
// stream cannot show.
void report_note(Reports& reports, std::string_view name, const std::string& note) {
    const OsStream& err = output_os(reports.err);
    std::string line = os_shown_name(err, name);
    line.append(": ").append(os_shown_name(err, note)).append("\n");
    send_line(reports, line);
}

void report_line(Reports& reports, const std::string& line) {
    send_line(reports, os_shown_name(output_os(reports.err), line) + "\n");
}

// Unlike reason, this never comes back empty and takes no face, as it gives no advice. IsTheInput
// and Changed are answered from the problem alone, whatever the system said.
std::string_view short_reason(Problem problem, OsFailure why) {
    switch (problem) {
    case Problem::IsTheInput: return "its document would be the file itself";
    case Problem::Changed: return "it changed while it was read";
    case Problem::Open:
    case Problem::Create:
    case Problem::Read:
    case Problem::Write: break;
    }
    const bool reading = problem == Problem::Open || problem == Problem::Read;
    switch (why) {
    case OsFailure::Missing: return reading ? "no file of that name" : "its folder is gone";
    case OsFailure::FolderMissing: return "its folder is not there";
    case OsFailure::DriveMissing: return "its drive is not there";
    case OsFailure::Folder: return reading ? "a folder" : "a folder is in the way";
    case OsFailure::NotAllowed: return reading ? "not allowed to read it" : "not allowed to write there";
    case OsFailure::ReadOnlyFile: return "its old document is read-only";
    case OsFailure::ReadOnlyDisk: return "the disk is read-only";
    case OsFailure::InUse: return "another program holds it";
    case OsFailure::DiskFull: return "the disk is full";
    case OsFailure::NameTooLong: return "its name is too long";
    case OsFailure::PathTooLong: return "its path is too long";
    case OsFailure::BadName: return "a name the system refuses";
    case OsFailure::TooManyOpen: return "too many files open";
    case OsFailure::FileTooBig: return "too large a file";
    case OsFailure::NoMemory: return "no memory left";
    case OsFailure::Other: break;
    }
    // For Other, where the system's failure says nothing, the side that failed is named instead.
    return reading ? "it could not be read" : "its document could not be written";
}

void wait_for_enter(TextOutput& err, TextInput& in) {
    write_text(err, "Press Enter to close this window.\n");
    // Without the flush the prompt could still be in the buffer while the program waits for the
    // key.
    flush_text_output(err);
    // What is read is not looked at; only its arrival, or the end of the input, matters.
    next_span(in);
}

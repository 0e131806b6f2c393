#include "messages.h"

#include "textio/system/os_handles.h"

#include <string>

namespace {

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
    case Problem::Changed: return {"read", ": it changed while it was read; convert it again once it is saved", true};
    case Problem::Write: return {"write", "", true};
    }
    return {"write", "", true};
}

// Handed over at once, so that on a console a line of up to a block's
// 4096 characters goes out in one write, whole. A failed write to standard
// error has nowhere to be reported; the next line starts afresh.
void send_line(Reports& reports, const std::string& line) {
    write_text(reports.err, line);
    clear_output_failure(reports.err);
    reports.any = true;
}

// What a person can make of a failure, and do about it.
std::string_view reason(Problem problem, OsFailure why) {
    bool reading = problem == Problem::Open || problem == Problem::Read;
    switch (why) {
    case OsFailure::Missing:
        return reading ? ": there is no file of that name; it may have been moved, renamed or deleted"
                       : ": its folder is no longer there";
    case OsFailure::Folder:
        return reading ? ": it is a folder: open it and drop the files in it" : ": a folder of that name is in the way";
    case OsFailure::NotAllowed:
        return reading ? ": you are not allowed to read it"
                       : ": you are not allowed to write in its folder; copy the text to a folder of your own, "
                         "such as Documents, and drop it from there";
    case OsFailure::InUse:
        return reading ? ": another program holds it; close that program, then drop the file again"
                       : ": another program holds it (a word processor that shows it, say); close that program, "
                         "then drop the text again";
    case OsFailure::DiskFull: return ": the disk is full; make room on it, then drop the text again";
    case OsFailure::NameTooLong:
        return reading ? ": its name is too long for the system; move it to a folder with a shorter path"
                       : ": its name is too long for the system; give the text a shorter name, or move it to a "
                         "folder with a shorter path";
    case OsFailure::NoMemory:
    case OsFailure::Other: break;
    }
    return "";
}

}  // namespace

void report(Reports& reports, Problem problem, std::string_view name) {
    report_with_reason(reports, problem, name, OsFailure::Other);
}

void report_with_reason(Reports& reports, Problem problem, std::string_view name, OsFailure why,
                        std::string_view kept) {
    Wording wording = wording_of(problem);
    // A problem's own words stand; the others take the system's reason.
    std::string_view detail = wording.detail.empty() ? reason(problem, why) : wording.detail;
    const OsStream& err = output_os(reports.err);
    std::string line = "Could not ";
    line.append(wording.verb).append(" ").append(os_shown_name(err, name)).append(detail);
    if (!kept.empty()) line.append("; the old ").append(os_shown_name(err, kept)).append(" is kept as it was");
    line.append("\n");
    send_line(reports, line);
    if (wording.incomplete) reports.exit_status = 1;
}

void report_reading(Reports& reports, std::string_view name, const std::string& words) {
    const OsStream& err = output_os(reports.err);
    std::string line = os_shown_name(err, name);
    line.append(": ").append(os_shown_name(err, words)).append("\n");
    send_line(reports, line);
}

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
    case Problem::Folder: return {"open", ": it is a folder: open it and drop the files in it", false};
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

}  // namespace

void report(Reports& reports, Problem problem, std::string_view name) {
    Wording wording = wording_of(problem);
    std::string line = "Could not ";
    line.append(wording.verb).append(" ").append(os_shown_name(output_os(reports.err), name));
    line.append(wording.detail).append("\n");
    send_line(reports, line);
    if (wording.incomplete) reports.exit_status = 1;
}

void report_reading(Reports& reports, std::string_view name, const std::string& words) {
    const OsStream& err = output_os(reports.err);
    std::string line = os_shown_name(err, name);
    line.append(": ").append(os_shown_name(err, words)).append("\n");
    send_line(reports, line);
}

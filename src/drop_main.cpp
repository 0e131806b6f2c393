// The entry of the drop targets: every argument is a file name, as Windows
// Explorer hands over the files dropped on the program's icon, and each
// becomes a document beside it, letter.txt as letter.txt.rtf, in the one
// font this program was built for. Explorer opens a console window for it:
// where something was said that its user may act on, the window waits for
// Enter before it closes.
//
// Built as scrivlet-utf8, the program Linux installs for a text as it was
// saved, it takes options first, as programs there do: --help, --version,
// --wait (what a desktop entry gives, whose window closes with the program)
// and --, after which every argument is a name.
#include "drop_run.h"
#include "textio/streams/standard_streams.h"
#include "textio/system/os_handles.h"

#include <string>

namespace {

#if defined(SCRIVLET_DROP_COURIER)
constexpr FontFace kFont = FontFace::Courier;
#else
constexpr FontFace kFont = FontFace::Times;
#endif
#if !defined(SCRIVLET_UTF8_COMMAND)
constexpr const char* kFontName = kFont == FontFace::Courier ? "Courier" : "Times-Roman";
#endif

#if defined(SCRIVLET_UTF8_COMMAND)
constexpr const char* kUsage =
    "usage: scrivlet-utf8 [--wait] [--] FILE...\n"
    "Makes FILE.rtf beside each FILE, read as it was saved (UTF-8, UTF-16 or Windows-1252), in Times-Roman.\n"
    "  --wait     where something was said, wait for Enter before ending (for a window of its own)\n"
    "  --help     show this text;  --version  show the version\n"
    "See scrivlet-utf8(1).\n";

// The options before the names; false, with status, where the run ends
// with them.
bool take_options(std::vector<std::string>& arguments, bool* wait, StandardStreams& streams, int* status) {
    std::size_t at = 1;
    for (; at < arguments.size(); ++at) {
        const std::string& word = arguments[at];
        if (word == "--") {
            ++at;
            break;
        }
        if (word.size() < 2 || word[0] != '-') break;
        if (word == "--wait") {
            *wait = true;
        } else if (word == "--help" || word == "--version") {
            write_text(streams.out, word == "--help" ? kUsage : "scrivlet-utf8 " SCRIVLET_VERSION "\n");
            close_text_output(streams.out);
            *status = output_failed(streams.out) ? 1 : 0;
            return false;
        } else {
            write_text(streams.err, "scrivlet-utf8: no option " + word + "; scrivlet-utf8 --help lists them\n");
            flush_text_output(streams.err);
            *status = 2;
            return false;
        }
    }
    arguments.erase(arguments.begin() + 1, arguments.begin() + static_cast<std::ptrdiff_t>(at));
    return true;
}
#endif

}  // namespace

int main(int argc, char** argv) {
    StandardStreams streams;
    start_standard_streams(streams);
    DropPlan plan;
    plan.font = kFont;
    // Letters as they were saved: UTF-8, UTF-16, or the code page that the
    // system's programs save text in.
    CodePage code_page;
    if (os_text_code_page(&code_page)) {
        plan.reading.fallback = Encoding::CodePage;
        plan.reading.code_page = &code_page;
    }
    std::vector<std::string> arguments = os_arguments(argc, argv);
    // A window of its own, which a person reads before it closes.
    bool wait = os_console_of_its_own();
#if defined(SCRIVLET_UTF8_COMMAND)
    plan.face = Face::Command;
    int status = 0;
    if (!take_options(arguments, &wait, streams, &status)) return status;
    // From a shell, the usage; in a window of its own, what to do.
    const char* nothing_given = wait ? "Open text files with scrivlet in a file manager (Open With, Other "
                                       "Application): letter.txt becomes letter.txt.rtf beside it, in Times-Roman.\n"
                                     : kUsage;
#else
    const std::string given = std::string("Drop text files on this program's icon: letter.txt becomes ") +
                              "letter.txt.rtf beside it, in " + kFontName + ".\n";
    const char* nothing_given = given.c_str();
#endif
    if (arguments.size() > 1) plan.names.assign(arguments.begin() + 1, arguments.end());
    if (plan.names.empty()) {
        write_text(streams.err, nothing_given);
        if (wait) wait_for_enter(streams.err, streams.in);
        flush_text_output(streams.err);
        return plan.face == Face::Command && !wait ? 2 : 0;
    }
    DropOutcome outcome = run_drops(plan, streams);
    if (wait && outcome.worth_reading) wait_for_enter(streams.err, streams.in);
    return outcome.exit_status;
}

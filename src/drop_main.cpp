// The entry of the drop targets: every argument is a file name, as Windows
// Explorer hands over the files dropped on the program's icon (and a
// Linux file manager those opened with scrivlet-utf8, as this program is
// installed there), and each becomes a document beside it, letter.txt as
// letter.txt.rtf, in the one font this program was built for.
// Explorer (or the desktop entry) opens a console window for it: when
// anything was reported, the window waits for Enter so that the messages
// can be read; otherwise it closes by itself.
#include "drop_run.h"
#include "textio/streams/standard_streams.h"
#include "textio/system/os_handles.h"

#include <string>

namespace {

#if defined(SCRIVLET_DROP_COURIER)
constexpr FontFace kFont = FontFace::Courier;
constexpr const char* kFontName = "Courier";
#else
constexpr FontFace kFont = FontFace::Times;
constexpr const char* kFontName = "Times-Roman";
#endif

// Until Enter is pressed, or standard input ends.
void wait_for_enter(StandardStreams& streams) {
    write_text(streams.err, "Press Enter to close this window.\n");
    flush_text_output(streams.err);
    next_span(streams.in);
}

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
    // Every argument after the program's own name.
    std::vector<std::string> arguments = os_arguments(argc, argv);
    if (arguments.size() > 1) plan.names.assign(arguments.begin() + 1, arguments.end());
    if (plan.names.empty()) {
        write_text(streams.err,
                   std::string("Drop text files on this program's icon, or open them with it: letter.txt becomes "
                               "letter.txt.rtf beside it, in ") +
                       kFontName + ".\n");
        wait_for_enter(streams);
        return 0;
    }
    RunOutcome outcome = run_drops(plan, streams);
    if (outcome.reported) wait_for_enter(streams);
    return outcome.exit_status;
}

/*
 * Checks parse_command_line against a table, one row for each command line with the plan it must
 * give. The usage text is then sent through a TextOutput into a pipe and read back, so that its
 * bytes are compared as they were written.
 */
#include "option_word.h"

#include "expected_text.h"
#include "temp_files.h"
#include "textio/streams/text_output.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <string>
#include <vector>

namespace {

struct WordCase {
    std::vector<std::string> args;  // after the program's name
    // True where parsing must give no plan; font, flow and names are then not compared, and those
    // rows hold fillers.
    bool usage;
    FontFace font;
    Flow flow;
    std::vector<std::string> names;
};

// Puts the program's name first, so the row without arguments becomes a list of one.
std::optional<RunPlan> parse(const std::vector<std::string>& args) {
    std::vector<std::string> arguments{"scrivlet"};
    arguments.insert(arguments.end(), args.begin(), args.end());
    return parse_command_line(arguments);
}

constexpr FontFace T = FontFace::Times;
constexpr FontFace C = FontFace::Courier;
constexpr Flow kFiles = Flow::FilesToDocuments;
constexpr Flow kOut = Flow::FilesToStandardOutput;
constexpr Flow kIn = Flow::StandardInput;

const WordCase kWordCases[] = {
    // No argument at all: standard input to standard output.
    {{}, false, T, kIn, {}},
    // Words that carry no letters: only the names after them count.
    {{"-"}, false, T, kFiles, {}},
    {{""}, false, T, kFiles, {}},
    {{"notes.txt"}, false, T, kFiles, {}},
    {{"notes.txt", "b"}, false, T, kFiles, {"b"}},
    {{"cO", "b"}, false, T, kFiles, {"b"}},
    {{"-", "a", "b"}, false, T, kFiles, {"a", "b"}},
    // Each letter, and how they combine.
    {{"-I"}, false, T, kIn, {}},
    {{"-I", "a", "missing"}, false, T, kIn, {"a", "missing"}},
    {{"-IO"}, false, T, kIn, {}},
    {{"-O"}, false, T, kOut, {}},
    {{"-O", "a"}, false, T, kOut, {"a"}},
    {{"-c", "a"}, false, C, kFiles, {"a"}},
    {{"-t"}, false, T, kFiles, {}},
    {{"-tc"}, false, C, kFiles, {}},
    {{"-ct"}, false, T, kFiles, {}},
    {{"-cc"}, false, C, kFiles, {}},
    {{"-OO"}, false, T, kOut, {}},
    {{"-OI"}, false, T, kIn, {}},
    {{"-c-O", "a"}, false, C, kOut, {"a"}},
    // Letters are case-sensitive; anything else is skipped.
    {{"-ioCTH", "a"}, false, T, kFiles, {"a"}},
    {{"-x9\x80\xff", "a"}, false, T, kFiles, {"a"}},
    {{"-\xe9"
      "c",
      "a"},
     false,
     C,
     kFiles,
     {"a"}},
    // Only the first argument is an option word.
    {{"-c", "-O", "b"}, false, C, kFiles, {"-O", "b"}},
    {{"-", "-h"}, false, T, kFiles, {"-h"}},
    // "h" anywhere asks for the usage text.
    {{"-h"}, true, T, kFiles, {}},
    {{"-h", "a"}, true, T, kFiles, {}},
    {{"-ch"}, true, T, kFiles, {}},
    {{"-hc"}, true, T, kFiles, {}},
    {{"-Ih"}, true, T, kFiles, {}},
    {{"-xhx", "a", "b"}, true, T, kFiles, {}},
};

TEST(OptionWord, GivesThePlanOfEachWord) {
    for (const WordCase& c : kWordCases) {
        std::string label = c.args.empty() ? "" : "option word \"" + c.args[0] + "\"";
        std::optional<RunPlan> plan = parse(c.args);
        // A mismatch here ends the whole test, leaving later rows unrun; the checks below report
        // and go on.
        ASSERT_EQ(!plan.has_value(), c.usage) << label;
        if (!plan) continue;
        EXPECT_EQ(plan->font, c.font) << label;
        EXPECT_EQ(plan->flow, c.flow) << label;
        EXPECT_EQ(plan->names, c.names) << label;
    }
}

TEST(OptionWord, UsageTextIsSixLinesWithCrLf) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    TextOutput out;
    attach_text_output(out, os_describe(fds[1]), OutputMode::StandardBlocks);
    write_text(out, kUsageText);
    // Nothing reads the pipe until the output is closed, so the pipe must have room for the whole
    // text or the write would block for good.
    close_text_output(out);
    EXPECT_FALSE(output_failed(out));
    EXPECT_EQ(drain(fds[0]), usage_text_written());
    close(fds[0]);
}

}  // namespace

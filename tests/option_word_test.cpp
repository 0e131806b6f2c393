#include "option_word.h"

#include "expected_text.h"
#include "temp_files.h"
#include "textio/standard_streams.h"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>
#include <vector>

namespace {

struct WordCase {
    std::vector<std::string> args;  // after the program's name
    bool usage;
    FontFace font;
    bool from_stdin;
    bool to_stdout;
    std::vector<std::string> names;
};

std::optional<RunPlan> parse(const std::vector<std::string>& args) {
    std::vector<const char*> argv{"scrivlet"};
    for (const std::string& arg : args) argv.push_back(arg.c_str());
    return parse_option_word(static_cast<int>(argv.size()), argv.data());
}

constexpr FontFace T = FontFace::Times;
constexpr FontFace C = FontFace::Courier;

const WordCase kWordCases[] = {
    // Words that carry no letters: only the names after them count.
    {{"-"}, false, T, false, false, {}},
    {{""}, false, T, false, false, {}},
    {{"notes.txt"}, false, T, false, false, {}},
    {{"notes.txt", "b"}, false, T, false, false, {"b"}},
    {{"cO", "b"}, false, T, false, false, {"b"}},
    {{"-", "a", "b"}, false, T, false, false, {"a", "b"}},
    // Each letter, and how they combine.
    {{"-I"}, false, T, true, false, {}},
    {{"-I", "a", "missing"}, false, T, true, false, {"a", "missing"}},
    {{"-IO"}, false, T, true, true, {}},
    {{"-O"}, false, T, false, true, {}},
    {{"-O", "a"}, false, T, false, true, {"a"}},
    {{"-c", "a"}, false, C, false, false, {"a"}},
    {{"-t"}, false, T, false, false, {}},
    {{"-tc"}, false, C, false, false, {}},
    {{"-ct"}, false, T, false, false, {}},
    {{"-cc"}, false, C, false, false, {}},
    {{"-OO"}, false, T, false, true, {}},
    {{"-c-O", "a"}, false, C, false, true, {"a"}},
    // Letters are case-sensitive; anything else is skipped.
    {{"-ioCTH", "a"}, false, T, false, false, {"a"}},
    {{"-x9\x80\xff", "a"}, false, T, false, false, {"a"}},
    // Only the first argument is an option word.
    {{"-c", "-O", "b"}, false, C, false, false, {"-O", "b"}},
    {{"-", "-h"}, false, T, false, false, {"-h"}},
    // "h" anywhere asks for the usage text.
    {{"-h"}, true, T, false, false, {}},
    {{"-h", "a"}, true, T, false, false, {}},
    {{"-ch"}, true, T, false, false, {}},
    {{"-hc"}, true, T, false, false, {}},
    {{"-Ih"}, true, T, false, false, {}},
    {{"-xhx", "a", "b"}, true, T, false, false, {}},
};

TEST(OptionWord, GivesThePlanOfEachWord) {
    for (const WordCase& c : kWordCases) {
        std::string label = c.args.empty() ? "" : "option word \"" + c.args[0] + "\"";
        std::optional<RunPlan> plan = parse(c.args);
        ASSERT_EQ(!plan.has_value(), c.usage) << label;
        if (!plan) continue;
        EXPECT_EQ(plan->font, c.font) << label;
        EXPECT_EQ(plan->from_stdin, c.from_stdin) << label;
        EXPECT_EQ(plan->to_stdout, c.to_stdout) << label;
        EXPECT_EQ(plan->names, c.names) << label;
    }
}

TEST(OptionWord, NoArgumentPlanConvertsStandardInput) {
    RunPlan plan = no_argument_plan();
    EXPECT_EQ(plan.font, FontFace::Times);
    EXPECT_TRUE(plan.from_stdin);
    EXPECT_TRUE(plan.to_stdout);
    EXPECT_TRUE(plan.names.empty());
}

TEST(OptionWord, UsageTextIsSixLinesOnStandardOutput) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    TextOutput& out = standard_output();
    attach_text_output(out, fds[1], Gathering::StandardBlocks);
    print_usage();
    flush_text_output(out);
    EXPECT_EQ(take_write_failure(out), 0u);
    close(fds[1]);
    EXPECT_EQ(drain(fds[0]), kUsageText);
    close(fds[0]);
    attach_text_output(out, STDOUT_FILENO, Gathering::StandardBlocks);
}

}  // namespace

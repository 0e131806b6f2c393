// Runs a fuzz target without the fuzzer, so that the everyday test run has
// its oracle too: every seed in the folders named on the command line, then
// a fixed set of generated inputs, rich in the bytes that matter (CR, LF,
// Ctrl-Z, braces, backslashes, tabs, form feeds, high bytes) and in short
// lengths, which a target reads as block sizes or argument breaks. A
// finding aborts, as under the fuzzer.
#include "test_random.h"
#include "textio/translation/translation.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

constexpr int kGenerated = 20000;

void run(const std::vector<std::uint8_t>& input) { LLVMFuzzerTestOneInput(input.data(), input.size()); }

std::size_t run_seeds(const std::filesystem::path& folder) {
    std::size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::ifstream file(entry.path(), std::ios::binary);
        run(std::vector<std::uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()));
        ++count;
    }
    return count;
}

std::vector<std::uint8_t> generated(std::uint32_t& state, int number) {
    static const std::uint8_t kTelling[] = {'\r', '\n', 0x1A, '{', '}', '\\', '\t', '\f', 0x00, 0x7F, 0x80, 0xFF, '-',
                                            'h',  'I',  'O',  'c', 't', 1,    2,    3,    15,   16,   63,   64,   65};
    auto next = [&state] { return next_random(state) >> 16; };
    // Lengths of every size up to a few windows, and some long ones.
    std::size_t size = number % 5 == 0 ? next() % 4000 : number % 300;
    std::vector<std::uint8_t> input(size);
    for (std::uint8_t& byte : input) {
        unsigned pick = next();
        byte = pick % 3 == 0   ? kTelling[pick % sizeof kTelling]
               : pick % 3 == 1 ? static_cast<std::uint8_t>('a' + pick % 26)
                               : static_cast<std::uint8_t>(pick >> 4);
    }
    return input;
}

}  // namespace

int main(int argc, char** argv) {
    std::size_t seeds = 0;
    for (int i = 1; i < argc; ++i) seeds += run_seeds(argv[i]);
    std::uint32_t state = 20261222;
    for (int number = 0; number < kGenerated; ++number) run(generated(state, number));
    const ScanWidth width = scan_width_in_use();
    std::printf("%zu seeds and %d generated inputs, with the %d-byte scan (%s): no finding\n", seeds, kGenerated,
                width == ScanWidth::Bytes32 ? 32 : 16, scan_instructions(width));
    return 0;
}

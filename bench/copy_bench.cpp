// The one pass alone: a document's body copied from a file held in memory
// to the null device, in bytes of input per second. The reads copy from the
// page cache as a real file's do; writing to the null device costs nothing.
#include "rtf/rtf_writer.h"
#include "textio/text_copy.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <random>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace {

constexpr std::size_t kInputSize = std::size_t{4} * 1024 * 1024;

std::string prose() {
    std::mt19937 rng(1);
    std::string text;
    std::size_t line = 0;
    while (text.size() < kInputSize) {
        if (line >= 70) {
            text += "\r\n";
            line = 0;
        } else {
            int word = 2 + static_cast<int>(rng() % 8);
            for (int i = 0; i < word; ++i) text += static_cast<char>('a' + rng() % 26);
            text += ' ';
            line += static_cast<std::size_t>(word) + 1;
        }
    }
    text.resize(kInputSize);
    return text;
}

std::string random_bytes() {
    std::mt19937 rng(2);
    std::string bytes(kInputSize, '\0');
    for (char& byte : bytes) {
        byte = static_cast<char>(rng());
        // Ctrl-Z would end the input.
        if (byte == '\x1a') byte = '\x1b';
    }
    return bytes;
}

void copy_text(benchmark::State& state, const std::string& text) {
    int input = memfd_create("scrivlet-bench", 0);
    if (input < 0 || write(input, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
        state.SkipWithError("no memory file");
        return;
    }
    int null_device = open("/dev/null", O_WRONLY);
    TextInput in;
    TextOutput out;
    attach_text_output(out, null_device, Gathering::FilePieces);
    for (auto _ : state) {
        lseek(input, 0, SEEK_SET);
        attach_text_input(in, input);
        copy_mapped(in, out, kRtfCharacters);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    close(null_device);
    close(input);
}

void BM_CopyProse(benchmark::State& state) { copy_text(state, prose()); }
void BM_CopyRandomBytes(benchmark::State& state) { copy_text(state, random_bytes()); }

}  // namespace

BENCHMARK(BM_CopyProse);
BENCHMARK(BM_CopyRandomBytes);
BENCHMARK_MAIN();

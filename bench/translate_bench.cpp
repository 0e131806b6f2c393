// The translation of one read block, in bytes of input per second.
#include "rtf/rtf_writer.h"
#include "textio/text_input.h"

#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

namespace {

// The fixed seed gives the same block on each run. Words of 2 to 9 letters, each followed by a
// space, fill a line until it holds 70 characters or more, so a finished line is 70 to 79 long.
std::vector<unsigned char> prose_block() {
    std::mt19937 rng(1);
    std::vector<unsigned char> block;
    std::size_t line = 0;
    while (block.size() < kReadBlockSize) {
        if (line >= 70) {
            block.push_back('\n');
            line = 0;
        } else {
            int word = 2 + static_cast<int>(rng() % 8);
            for (int i = 0; i < word; ++i) block.push_back(static_cast<unsigned char>('a' + rng() % 26));
            block.push_back(' ');
            line += static_cast<std::size_t>(word) + 1;
        }
    }
    // The last word can run up to 9 bytes past the block, so the excess is cut off.
    block.resize(kReadBlockSize);
    return block;
}

std::vector<unsigned char> random_block() {
    std::mt19937 rng(2);
    std::vector<unsigned char> block(kReadBlockSize);
    for (auto& byte : block) byte = static_cast<unsigned char>(rng());
    return block;
}

void translate_block(benchmark::State& state, const std::vector<unsigned char>& block) {
    // Allocated once, before the timed loop, so that only the translation is measured.
    std::vector<unsigned char> translated(translation_room(block.size()));
    for (auto _ : state) {
        unsigned char* end = translate_text(block.data(), block.size(), translated.data());
        // Together with the clobber below, makes the end pointer and the stored bytes count as
        // used, so that the work cannot be optimized away.
        benchmark::DoNotOptimize(end);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * block.size()));
}

void BM_TranslateProse(benchmark::State& state) { translate_block(state, prose_block()); }
void BM_TranslateRandomBytes(benchmark::State& state) { translate_block(state, random_block()); }

}  // namespace

BENCHMARK(BM_TranslateProse);
BENCHMARK(BM_TranslateRandomBytes);
BENCHMARK_MAIN();

// The translation alone: a document's body from memory to memory, in spans
// as the reader hands them over into the buffer of a document file, in
// bytes of input per second. No system call is made.
#include "rtf/rtf_writer.h"
#include "textio/streams/text_input.h"
#include "textio/streams/text_output.h"
#include "textio/translation/translation.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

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

// Lines of 30 to 50 characters: mail, licences, code comments.
std::string short_lines() {
    std::mt19937 rng(3);
    std::string text;
    while (text.size() < kInputSize) {
        std::size_t width = 30 + rng() % 21;
        std::string line;
        while (line.size() < width) {
            if (!line.empty()) line += ' ';
            int word = 2 + static_cast<int>(rng() % 8);
            for (int i = 0; i < word; ++i) line += static_cast<char>('a' + rng() % 26);
        }
        line.resize(width);
        text += line + "\r\n";
    }
    text.resize(kInputSize);
    return text;
}

// A tab, a brace or a backslash every 8 to 20 characters.
std::string dense_escapes() {
    std::mt19937 rng(4);
    const char kEscapes[] = "\t{}\\";
    std::string text;
    std::size_t line = 0;
    while (text.size() < kInputSize) {
        std::size_t run = 8 + rng() % 13;
        for (std::size_t i = 0; i < run; ++i) text += rng() % 6 == 0 ? ' ' : static_cast<char>('a' + rng() % 26);
        text += kEscapes[rng() % 4];
        line += run + 1;
        if (line > 70) {
            text += "\r\n";
            line = 0;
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
    // A span is a read block, with what the translation may load past it.
    std::vector<unsigned char> input(text.begin(), text.end());
    input.resize(text.size() + kTranslationReadsPast);
    std::vector<unsigned char> buffer(kFilePieceBytes + kTranslationOverrunBytes + kTranslationStoresPast);
    for (auto _ : state) {
        for (std::size_t at = 0; at < text.size();) {
            std::size_t span = std::min(kReadBlockSize, text.size() - at);
            for (std::size_t used = 0; used < span;) {
                Translated done = translate(input.data() + at + used, span - used, buffer.data(), kFilePieceBytes,
                                            kUncounted, kRtfCharacters);
                benchmark::DoNotOptimize(buffer.data());
                used += done.consumed;
            }
            at += span;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_CopyProse(benchmark::State& state) { copy_text(state, prose()); }
void BM_CopyShortLines(benchmark::State& state) { copy_text(state, short_lines()); }
void BM_CopyDenseEscapes(benchmark::State& state) { copy_text(state, dense_escapes()); }
void BM_CopyRandomBytes(benchmark::State& state) { copy_text(state, random_bytes()); }

}  // namespace

BENCHMARK(BM_CopyProse);
BENCHMARK(BM_CopyShortLines);
BENCHMARK(BM_CopyDenseEscapes);
BENCHMARK(BM_CopyRandomBytes);
BENCHMARK_MAIN();

#include "textio/translation/translation.h"

#include "test_maps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

namespace {

// A quarter of a window: one 16-byte chunk, half of a 32-byte one.
constexpr std::size_t kQuarter = kWindow / 4;

// A span as the input stream hands one over: its bytes, then a byte that is
// not an LF, then no more than the translation says it may load, so that a
// sanitizer sees any load beyond.
struct SpanBytes {
    std::unique_ptr<unsigned char[]> bytes;
    std::size_t size;
    explicit SpanBytes(const std::string& text)
        : bytes(new unsigned char[text.size() + kTranslationReadsPast]()), size(text.size()) {
        std::copy(text.begin(), text.end(), bytes.get());
    }
};

// Translates the whole span in calls under the limits, each into a buffer of
// exactly the size the limits and the promises call for; checks each call.
std::string translated_with(ScanWidth width, const std::string& span_text, const CharMap& map, std::size_t byte_limit,
                            std::size_t char_limit) {
    SpanBytes span(span_text);
    std::string written;
    std::size_t at = 0;
    while (at < span.size) {
        // Each character is stored with at most one move.
        std::size_t buffer_size = (span.size - at) * kMostEncodedBytes;
        if (byte_limit != SIZE_MAX) buffer_size = std::min(buffer_size, byte_limit + kTranslationOverrunBytes);
        if (char_limit != kUncounted) buffer_size = std::min(buffer_size, 2 * (char_limit + kTranslationOverrunChars));
        std::unique_ptr<unsigned char[]> buffer(new unsigned char[buffer_size + kTranslationStoresPast]);
        Translated done =
            translate_with(width, span.bytes.get() + at, span.size - at, buffer.get(), byte_limit, char_limit, map);
        std::string piece(reinterpret_cast<const char*>(buffer.get()), done.bytes);
        EXPECT_LE(done.bytes, buffer_size);
        if (char_limit != kUncounted) {
            EXPECT_EQ(done.chars, chars_in(piece));
            EXPECT_LE(done.chars, char_limit + kTranslationOverrunChars);
        }
        bool reached = done.bytes >= byte_limit || (char_limit != kUncounted && done.chars > char_limit);
        if (at + done.consumed < span.size) {
            EXPECT_TRUE(reached) << "stopped early at " << at + done.consumed;
        }
        if (done.consumed == 0) {
            ADD_FAILURE() << "no progress at " << at;
            break;
        }
        written += piece;
        at += done.consumed;
    }
    return written;
}

// What the translation writes in steps, the same with every width of chunk
// this processor can scan with: the 32-byte scan must give what the 16-byte
// one gives.
std::string translated_in_steps(const std::string& span_text, const CharMap& map, std::size_t byte_limit,
                                std::size_t char_limit) {
    std::string written = translated_with(ScanWidth::Bytes16, span_text, map, byte_limit, char_limit);
    if (scan_width_available(ScanWidth::Bytes32)) {
        EXPECT_EQ(translated_with(ScanWidth::Bytes32, span_text, map, byte_limit, char_limit), written)
            << "the 32-byte scan differs from the 16-byte one";
    }
    return written;
}

TEST(Translation, TheWideScanRunsWhereTheProcessorHasIt) {
    // On the x86-64 machines the tests run on, AVX2 is there, and a build
    // that lost the wide scan would test only one of its two ways.
#if defined(__x86_64__)
    EXPECT_EQ(scan_width_available(ScanWidth::Bytes32), __builtin_cpu_supports("avx2") != 0);
#endif
    EXPECT_TRUE(scan_width_available(ScanWidth::Bytes16));
}

TEST(Translation, WritesEachCharacterByTheMap) {
    for (const NamedMap& m : kNamedMaps) {
        for (std::uint32_t seed = 1; seed <= 30; ++seed) {
            std::string span = mixed_bytes(seed * 97, seed, false);
            EXPECT_EQ(translated_in_steps(span, *m.map, SIZE_MAX, kUncounted),
                      mapped_outside(without_crs_before_lfs(span), m.replacement_of))
                << m.name << ", seed " << seed;
        }
    }
}

TEST(Translation, StopsAtEachLimitAndGoesOnWhereItStopped) {
    const std::size_t limits[] = {0, 1, 7, 63, 64, 65, 500, 4096};
    for (const NamedMap& m : kNamedMaps) {
        std::string span = mixed_bytes(20000, 5, false);
        std::string whole = mapped_outside(without_crs_before_lfs(span), m.replacement_of);
        for (std::size_t limit : limits) {
            EXPECT_EQ(translated_in_steps(span, *m.map, std::max<std::size_t>(limit, 1), kUncounted), whole)
                << m.name << ", bytes " << limit;
            EXPECT_EQ(translated_in_steps(span, *m.map, SIZE_MAX, limit), whole) << m.name << ", chars " << limit;
        }
    }
}

TEST(Translation, PutsEscapesAtEveryDistanceWithinAndAcrossWindows) {
    // Escapes of every kind, a CR LF among them, at each distance from one
    // another up to two windows, from each offset of the first window.
    const std::string escapes[] = {"\r\n", "\n", "\t", "{", "\r", "\x80", "\r\r\n"};
    for (const NamedMap& m : kNamedMaps) {
        for (std::size_t distance = 0; distance <= 2 * kWindow; ++distance) {
            for (std::size_t start : {std::size_t{0}, distance % kWindow, kWindow - 1}) {
                std::string span(start, 'p');
                for (std::size_t i = 0; span.size() < 4 * kWindow; ++i)
                    span += escapes[i % 7] + std::string(distance, 'q');
                EXPECT_EQ(translated_in_steps(span, *m.map, SIZE_MAX, kUncounted),
                          mapped_outside(without_crs_before_lfs(span), m.replacement_of))
                    << m.name << ", distance " << distance << ", from " << start;
            }
        }
    }
}

TEST(Translation, DropsTheCrsOfAChunkOfLineEndsBesideAnEscape) {
    // Sixteen bytes of CR LF lines in one chunk of a window, an escape in
    // another and no other CR: more escapes than are walked one by one, far
    // apart, and each CR of a line end dropped, never written.
    const std::string lines = "\r\n\r\n\r\na\r\n\r\n\r\nb\r\n";
    const std::string escapes[] = {"\t", "{", "\\"};
    for (std::size_t chunk = 0; chunk < 4; ++chunk) {
        for (const std::string& escape : escapes) {
            std::string window(kWindow, 'p');
            window.replace(chunk * kQuarter, kQuarter, lines);
            window[(chunk + 2) % 4 * kQuarter + 5] = escape[0];
            std::string span = window + std::string(kWindow, 'q');
            for (const NamedMap& m : kNamedMaps) {
                EXPECT_EQ(translated_in_steps(span, *m.map, SIZE_MAX, kUncounted),
                          mapped_outside(without_crs_before_lfs(span), m.replacement_of))
                    << m.name << ", chunk " << chunk << ", escape " << escape;
            }
        }
    }
}

TEST(Translation, DropsTheCrOfACrLfAtEveryOffsetOfAWindow) {
    // Each CR LF beside a chunk of control bytes (which are all escaped),
    // with and without a lone CR among them, at every offset of the window's
    // four chunks.
    const std::string controls[] = {"\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0b\x0c\x01\x02\x03\x04\x05",
                                    "\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0b\x0c\x0d\x02\x03\x04\x05"};
    for (const std::string& beside_bytes : controls) {
        for (std::size_t chunk = 0; chunk < 4; ++chunk) {
            for (std::size_t offset = 0; offset < kQuarter; ++offset) {
                std::string window(kWindow, 'p');
                std::size_t beside = chunk < 3 ? chunk + 1 : chunk - 1;
                window.replace(beside * kQuarter, kQuarter, beside_bytes);
                window.replace(chunk * kQuarter + offset, 2, "\r\n");
                window.resize(kWindow);
                std::string span = window + window;
                EXPECT_EQ(translated_in_steps(span, kItself, SIZE_MAX, kUncounted),
                          mapped_outside(without_crs_before_lfs(span), test_maps::as_itself))
                    << "chunk " << chunk << ", offset " << offset;
            }
        }
    }
}

}  // namespace

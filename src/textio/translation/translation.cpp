#include "textio/translation/translation.h"

#include "textio/translation/byte_chunks.h"
#include "textio/translation/translation_kernel.h"

#include <cstdlib>
#include <cstring>

namespace {

// 16-byte chunks, with SSE2 or WebAssembly's SIMD where the build has them
// and the portable movemask elsewhere.
struct Lanes16 {
    static constexpr std::size_t kWidth = kChunkSize;
    using Bytes = Chunk;
    using Signed = SignedChunk;
    template <typename Mask>
    static std::uint64_t movemask(Mask mask) {
        return ::movemask(mask);
    }
    static unsigned popcount(std::uint64_t bits) { return popcount64(bits); }
};

#if defined(SCRIVLET_WIDE_SCAN)
// Whether the processor runs translation_wide.cpp, and the system lets it:
// the compiler's check asks the processor and whether the system saves the
// vector registers it needs.
bool processor_runs_wide_scan() {
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2") &&
           __builtin_cpu_supports("popcnt");
}

bool kept_to_16_bytes() {
    const char* width = std::getenv("SCRIVLET_SCAN_WIDTH");  // NOLINT(concurrency-mt-unsafe): read once, at the start
    return width != nullptr && std::strcmp(width, "16") == 0;
}

ScanWidth widest_scan_width() {
    return processor_runs_wide_scan() && !kept_to_16_bytes() ? ScanWidth::Bytes32 : ScanWidth::Bytes16;
}
#else
ScanWidth widest_scan_width() { return ScanWidth::Bytes16; }
#endif

}  // namespace

bool scan_width_available(ScanWidth width) {
#if defined(SCRIVLET_WIDE_SCAN)
    if (width == ScanWidth::Bytes32) return processor_runs_wide_scan();
#endif
    return width == ScanWidth::Bytes16;
}

Translated translate_with(ScanWidth width, const unsigned char* span, std::size_t size, unsigned char* buffer,
                          std::size_t byte_limit, std::size_t char_limit, const CharMap& map) {
#if defined(SCRIVLET_WIDE_SCAN)
    if (width == ScanWidth::Bytes32) return translate_wide(span, size, buffer, byte_limit, char_limit, map);
#endif
    (void)width;
    return translate_span<Lanes16>(span, size, buffer, byte_limit, char_limit, map);
}

ScanWidth scan_width_in_use() {
    static const ScanWidth kChosen = widest_scan_width();
    return kChosen;
}

const char* scan_instructions(ScanWidth width) {
    if (width == ScanWidth::Bytes32) return "AVX2";
#if defined(__SSE2__)
    return "SSE2";
#elif defined(__wasm_simd128__)
    return "WebAssembly SIMD";
#else
    return "portable";
#endif
}

Translated translate(const unsigned char* span, std::size_t size, unsigned char* buffer, std::size_t byte_limit,
                     std::size_t char_limit, const CharMap& map) {
    return translate_with(scan_width_in_use(), span, size, buffer, byte_limit, char_limit, map);
}

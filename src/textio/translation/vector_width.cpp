#include "textio/translation/vector_width.h"

#include <cstdlib>
#include <cstring>

namespace {

#if defined(SCRIVLET_WIDE_SCAN)
// Whether the processor runs the 32-byte code, and the system lets it: the
// compiler's check asks the processor and whether the system saves the
// vector registers it needs.
bool processor_runs_wide_code() {
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2") &&
           __builtin_cpu_supports("popcnt");
}

bool kept_to_16_bytes() {
    const char* width = std::getenv("SCRIVLET_SCAN_WIDTH");  // NOLINT(concurrency-mt-unsafe): read once, at the start
    return width != nullptr && std::strcmp(width, "16") == 0;
}

ScanWidth widest_scan_width() {
    return processor_runs_wide_code() && !kept_to_16_bytes() ? ScanWidth::Bytes32 : ScanWidth::Bytes16;
}
#else
ScanWidth widest_scan_width() { return ScanWidth::Bytes16; }
#endif

}  // namespace

bool scan_width_available(ScanWidth width) {
#if defined(SCRIVLET_WIDE_SCAN)
    if (width == ScanWidth::Bytes32) return processor_runs_wide_code();
#endif
    return width == ScanWidth::Bytes16;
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

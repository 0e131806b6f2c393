#include "textio/translation/translation.h"

#include "textio/translation/byte_chunks.h"
#include "textio/translation/translation_kernel.h"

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

}  // namespace

Translated translate_with(ScanWidth width, const unsigned char* span, std::size_t size, unsigned char* buffer,
                          std::size_t byte_limit, std::size_t char_limit, const CharMap& map) {
#if defined(SCRIVLET_WIDE_SCAN)
    if (width == ScanWidth::Bytes32) return translate_wide(span, size, buffer, byte_limit, char_limit, map);
#endif
    (void)width;
    return translate_span<Lanes16>(span, size, buffer, byte_limit, char_limit, map);
}

Translated translate(const unsigned char* span, std::size_t size, unsigned char* buffer, std::size_t byte_limit,
                     std::size_t char_limit, const CharMap& map) {
    return translate_with(scan_width_in_use(), span, size, buffer, byte_limit, char_limit, map);
}

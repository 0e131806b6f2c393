// The lanes the translation's kernels are built for: 16-byte chunks
// anywhere, and, in a file compiled for AVX2, 32-byte chunks. Each type
// gives kWidth; the vector types Bytes and Signed; movemask, the top bit of
// each byte of a mask as bits; and popcount. They are in an unnamed
// namespace, as the kernels are, so that each file has its own copy,
// compiled for its own instructions.
#pragma once

#include "textio/translation/byte_chunks.h"

#include <cstddef>
#include <cstdint>

// One copy in each file that includes it, by design.
namespace {  // NOLINT(cert-dcl59-cpp,google-build-namespaces)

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

#if defined(__AVX2__)
struct Lanes32 {
    static constexpr std::size_t kWidth = 32;
    typedef unsigned char Bytes __attribute__((vector_size(32)));
    typedef signed char Signed __attribute__((vector_size(32)));
    template <typename Mask>
    static std::uint64_t movemask(Mask mask) {
        typedef char Chars __attribute__((vector_size(32)));
        return static_cast<std::uint32_t>(__builtin_ia32_pmovmskb256(reinterpret_cast<Chars>(mask)));
    }
    static unsigned popcount(std::uint64_t bits) { return static_cast<unsigned>(__builtin_popcountll(bits)); }
};
#endif

}  // namespace

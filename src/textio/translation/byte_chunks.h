// Sixteen bytes tested at once: the chunk of the translation's 16-byte scan.
// The compiler's vector types make each comparison a handful of
// instructions wherever vector registers exist, and plain code where they
// do not.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

constexpr std::size_t kChunkSize = 16;

// Comparing a chunk with a byte value gives a mask: 0xFF in each byte where
// the comparison holds, 0 elsewhere. Masks combine with | and &.
typedef unsigned char Chunk __attribute__((vector_size(kChunkSize)));
typedef signed char SignedChunk __attribute__((vector_size(kChunkSize)));
typedef std::uint64_t ChunkWords __attribute__((vector_size(kChunkSize)));

inline Chunk load_chunk(const unsigned char* bytes) {
    Chunk chunk;
    std::memcpy(&chunk, bytes, kChunkSize);
    return chunk;
}

// The top bit of each byte of a mask, bit i for byte i, without a vector
// instruction: one multiplication gathers the top bits of eight bytes.
template <typename Mask>
unsigned movemask_portable(Mask mask) {
    constexpr bool kLittleEndian = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;
    ChunkWords words = reinterpret_cast<ChunkWords>(mask);
    unsigned bits = 0;
    for (unsigned half = 0; half < 2; ++half) {
        std::uint64_t word = kLittleEndian ? words[half] : __builtin_bswap64(words[half]);
        bits |= static_cast<unsigned>(((word & 0x8080808080808080u) * 0x0002040810204081u) >> 56) << (8 * half);
    }
    return bits;
}

// The top bit of each byte of a mask, bit i for byte i, so that the first
// and the last set byte are found without a branch. SSE2 and WebAssembly's
// SIMD have an instruction for it.
template <typename Mask>
unsigned movemask(Mask mask) {
#if defined(__SSE2__)
    typedef char Bytes __attribute__((vector_size(kChunkSize)));
    return static_cast<unsigned>(__builtin_ia32_pmovmskb128(reinterpret_cast<Bytes>(mask)));
#elif defined(__wasm_simd128__)
    typedef signed char Bytes __attribute__((vector_size(kChunkSize)));
    return static_cast<unsigned>(__builtin_wasm_bitmask_i8x16(reinterpret_cast<Bytes>(mask)));
#else
    return movemask_portable(mask);
#endif
}

// The sum of a chunk's lanes, as counts of up to 255 each: the bytes of
// each half are added in pairs, then the pairs by one multiplication.
inline std::uint64_t lane_sum(Chunk lanes) {
    constexpr std::uint64_t kEveryOtherByte = 0x00FF00FF00FF00FFu;
    ChunkWords words = reinterpret_cast<ChunkWords>(lanes);
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < kChunkSize / 8; ++i) {
        std::uint64_t pairs = (words[i] & kEveryOtherByte) + ((words[i] >> 8) & kEveryOtherByte);
        sum += (pairs * 0x0001000100010001u) >> 48;
    }
    return sum;
}

// The number of set bits; plain x86-64 has no instruction for it, and the
// library's call would cost more than this.
inline unsigned popcount64(std::uint64_t bits) {
    bits -= (bits >> 1) & 0x5555555555555555u;
    bits = (bits & 0x3333333333333333u) + ((bits >> 2) & 0x3333333333333333u);
    bits = (bits + (bits >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
    return static_cast<unsigned>((bits * 0x0101010101010101u) >> 56);
}

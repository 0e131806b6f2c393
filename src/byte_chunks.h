// Sixteen bytes judged at once, for the loops that scan long stretches of
// text for the few bytes that need work. The compiler's vector types make
// each comparison a handful of instructions wherever vector registers exist,
// and plain code where they do not.
#pragma once

#include <cstdint>
#include <cstring>

constexpr std::size_t kChunkSize = 16;

// Comparing a chunk with a byte value gives a mask chunk: 0xFF in each place
// where the comparison holds, 0 elsewhere. Masks combine with | and &.
typedef unsigned char Chunk __attribute__((vector_size(kChunkSize)));
typedef std::uint64_t ChunkWords __attribute__((vector_size(kChunkSize)));

inline Chunk load_chunk(const unsigned char* bytes) {
    Chunk chunk;
    std::memcpy(&chunk, bytes, kChunkSize);
    return chunk;
}

inline void store_chunk(unsigned char* bytes, Chunk chunk) { std::memcpy(bytes, &chunk, kChunkSize); }

template <typename Mask>
bool any_marked(Mask mask) {
    ChunkWords words = reinterpret_cast<ChunkWords>(mask);
    return (words[0] | words[1]) != 0;
}

// The place of the first marked byte of a mask with any marked: the first
// byte in memory is the low byte of a word on a little-endian machine.
template <typename Mask>
unsigned first_marked(Mask mask) {
    constexpr bool kLittleEndian = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;
    ChunkWords words = reinterpret_cast<ChunkWords>(mask);
    unsigned place = words[0] != 0 ? 0 : 8;
    std::uint64_t word = words[0] != 0 ? words[0] : words[1];
    return place + static_cast<unsigned>(kLittleEndian ? __builtin_ctzll(word) : __builtin_clzll(word)) / 8;
}

// Sixteen bytes judged at once, for the loops that scan long stretches of
// text for the few bytes that need work. The compiler's vector types make
// each comparison a handful of instructions wherever vector registers exist,
// and plain code where they do not.
#pragma once

#include <cstddef>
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

// Copies bytes from `src` to `dst` up to the first `stop` byte or `end`;
// returns how many. `dst` may lie before `src` in the same buffer: a chunk is
// stored whole only when it holds no `stop` byte, so nothing unread is
// overwritten.
inline std::size_t copy_up_to(unsigned char* dst, const unsigned char* src, const unsigned char* end,
                              unsigned char stop) {
    const unsigned char* const start = src;
    while (end - src >= static_cast<std::ptrdiff_t>(kChunkSize)) {
        Chunk chunk = load_chunk(src);
        auto stops = chunk == stop;
        if (any_marked(stops)) {
            unsigned plain = first_marked(stops);
            std::memmove(dst, src, plain);
            return static_cast<std::size_t>(src - start) + plain;
        }
        store_chunk(dst, chunk);
        src += kChunkSize;
        dst += kChunkSize;
    }
    while (src != end && *src != stop) *dst++ = *src++;
    return static_cast<std::size_t>(src - start);
}

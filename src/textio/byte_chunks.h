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
typedef signed char SignedChunk __attribute__((vector_size(kChunkSize)));
typedef std::uint64_t ChunkWords __attribute__((vector_size(kChunkSize)));

inline Chunk load_chunk(const unsigned char* bytes) {
    Chunk chunk;
    std::memcpy(&chunk, bytes, kChunkSize);
    return chunk;
}

inline void store_chunk(unsigned char* bytes, Chunk chunk) { std::memcpy(bytes, &chunk, kChunkSize); }

// The marks of a mask as bits, bit i for the byte at place i: one
// multiplication gathers the top bits of eight bytes at a time.
template <typename Mask>
unsigned gathered_marks(Mask mask) {
    constexpr bool kLittleEndian = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;
    ChunkWords words = reinterpret_cast<ChunkWords>(mask);
    unsigned places = 0;
    for (unsigned half = 0; half < 2; ++half) {
        std::uint64_t word = kLittleEndian ? words[half] : __builtin_bswap64(words[half]);
        places |= static_cast<unsigned>(((word & 0x8080808080808080u) * 0x0002040810204081u) >> 56) << (8 * half);
    }
    return places;
}

// The marks of a mask as bits, so that the first and the last marked place
// are found without a branch: SSE2 gathers them in one instruction.
template <typename Mask>
unsigned marked_places(Mask mask) {
#if defined(__SSE2__)
    typedef char Bytes __attribute__((vector_size(kChunkSize)));
    return static_cast<unsigned>(__builtin_ia32_pmovmskb128(reinterpret_cast<Bytes>(mask)));
#else
    return gathered_marks(mask);
#endif
}

template <typename Mask>
bool any_marked(Mask mask) {
    return marked_places(mask) != 0;
}

// How many places are marked in bits gathered from masks; plain x86-64 has
// no instruction for it, and the library's call would cost more than this.
inline unsigned count_places(std::uint64_t places) {
    places -= (places >> 1) & 0x5555555555555555u;
    places = (places & 0x3333333333333333u) + ((places >> 2) & 0x3333333333333333u);
    places = (places + (places >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
    return static_cast<unsigned>((places * 0x0101010101010101u) >> 56);
}

// The first and the last place marked in bits gathered from masks.
inline unsigned first_place(std::uint64_t places) { return static_cast<unsigned>(__builtin_ctzll(places)); }
inline unsigned last_place(std::uint64_t places) { return 63 - static_cast<unsigned>(__builtin_clzll(places)); }

// Copies bytes from `src` to `dst` up to the first `stop` byte or `end`;
// returns how many.
inline std::size_t copy_up_to(unsigned char* dst, const unsigned char* src, const unsigned char* end,
                              unsigned char stop) {
    const unsigned char* const start = src;
    while (end - src >= static_cast<std::ptrdiff_t>(kChunkSize)) {
        Chunk chunk = load_chunk(src);
        auto stops = chunk == stop;
        if (any_marked(stops)) {
            unsigned plain = first_place(marked_places(stops));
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

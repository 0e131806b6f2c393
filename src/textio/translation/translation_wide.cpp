// The translation with 32-byte chunks, for x86-64 processors that have
// AVX2 (and BMI1, BMI2 and POPCNT, which every one of them has): this file
// alone is compiled for those instructions, and runs only where
// translation.cpp has found that the processor has them.
#include "textio/translation/translation_kernel.h"

#if !defined(__AVX2__) || !defined(__BMI__) || !defined(__BMI2__) || !defined(__POPCNT__)
#error "translation_wide.cpp is compiled with -mavx2 -mbmi -mbmi2 -mpopcnt"
#endif

namespace {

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

}  // namespace

Translated translate_wide(const unsigned char* span, std::size_t size, unsigned char* buffer, std::size_t byte_limit,
                          std::size_t char_limit, const CharMap& map) {
    return translate_span<Lanes32>(span, size, buffer, byte_limit, char_limit, map);
}

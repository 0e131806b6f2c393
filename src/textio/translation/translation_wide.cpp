// The translation with 32-byte chunks, for x86-64 processors that have
// AVX2 (and BMI1, BMI2 and POPCNT, which every one of them has): this file
// alone is compiled for those instructions, and runs only where
// translation.cpp has found that the processor has them.
#include "textio/translation/lanes.h"
#include "textio/translation/translation_kernel.h"

#if !defined(__AVX2__) || !defined(__BMI__) || !defined(__BMI2__) || !defined(__POPCNT__)
#error "translation_wide.cpp is compiled with -mavx2 -mbmi -mbmi2 -mpopcnt"
#endif

Translated translate_wide(const unsigned char* span, std::size_t size, unsigned char* buffer, std::size_t byte_limit,
                          std::size_t char_limit, const CharMap& map) {
    return translate_span<Lanes32>(span, size, buffer, byte_limit, char_limit, map);
}

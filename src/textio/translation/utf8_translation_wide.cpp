// The translation of plain UTF-8 with 32-byte chunks, for x86-64
// processors that have AVX2, as translation_wide.cpp is built: this file is
// compiled for those instructions, and runs only where utf8_translation.cpp
// has found that the processor has them.
#include "textio/translation/lanes.h"
#include "textio/translation/utf8_kernel.h"

#if !defined(__AVX2__) || !defined(__BMI__) || !defined(__BMI2__) || !defined(__POPCNT__)
#error "utf8_translation_wide.cpp is compiled with -mavx2 -mbmi -mbmi2 -mpopcnt"
#endif

Utf8Translated translate_utf8_wide(const unsigned char* span, std::size_t size, unsigned char* buffer,
                                   std::size_t byte_limit, std::size_t char_limit, const CharMap& map,
                                   const TwoByteLetters& two, const ThreeByteLetters& three) {
    return translate_utf8_span<Lanes32>(span, size, buffer, byte_limit, char_limit, map, two, three);
}

/*
 * Picks at run time which build of the span translation a call goes to: 32-byte chunks when asked
 * for and compiled in, 16-byte chunks otherwise.
 */
#include "textio/translation/translation.h"

#include "textio/translation/lanes.h"
#include "textio/translation/translation_kernel.h"

Translated translate_with(ScanWidth width, const unsigned char* span, std::size_t size, unsigned char* buffer,
                          std::size_t byte_limit, std::size_t char_limit, const CharMap& map) {
#if defined(SCRIVLET_WIDE_SCAN)
    // The processor is not checked here: Bytes32 on one without AVX2 would run instructions it
    // lacks.
    if (width == ScanWidth::Bytes32) return translate_wide(span, size, buffer, byte_limit, char_limit, map);
#endif
    (void)width;
    return translate_span<Lanes16>(span, size, buffer, byte_limit, char_limit, map);
}

Translated translate(const unsigned char* span, std::size_t size, unsigned char* buffer, std::size_t byte_limit,
                     std::size_t char_limit, const CharMap& map) {
    return translate_with(scan_width_in_use(), span, size, buffer, byte_limit, char_limit, map);
}

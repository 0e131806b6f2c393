/*
 * Hands each translation of plain UTF-8 to one kernel, translate_utf8_span, built for the chunk
 * width asked for: translate_utf8 passes the width the process settled on at its first call, and
 * translate_utf8_with lets a caller name one.
 */
#include "textio/translation/utf8_translation.h"

#include "textio/translation/lanes.h"
#include "textio/translation/utf8_kernel.h"

Utf8Translated translate_utf8_with(ScanWidth width, const unsigned char* span, std::size_t size, unsigned char* buffer,
                                   std::size_t byte_limit, std::size_t char_limit, const CharMap& map,
                                   const TwoByteLetters& two, const ThreeByteLetters& three) {
#if defined(SCRIVLET_WIDE_SCAN)
    // Nothing here asks the processor, so a caller naming Bytes32 must know it is available.
    if (width == ScanWidth::Bytes32)
        return translate_utf8_wide(span, size, buffer, byte_limit, char_limit, map, two, three);
#endif
    (void)width;
    return translate_utf8_span<Lanes16>(span, size, buffer, byte_limit, char_limit, map, two, three);
}

Utf8Translated translate_utf8(const unsigned char* span, std::size_t size, unsigned char* buffer,
                              std::size_t byte_limit, std::size_t char_limit, const CharMap& map,
                              const TwoByteLetters& two, const ThreeByteLetters& three) {
    return translate_utf8_with(scan_width_in_use(), span, size, buffer, byte_limit, char_limit, map, two, three);
}

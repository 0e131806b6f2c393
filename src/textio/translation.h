// The translation, from memory to memory: the characters of a span are
// written as a map says, each LF as CR LF, and the CR of each CR LF in the
// span is dropped. It knows no stream: the input stream hands it spans, the
// output stream a buffer to write into.
#pragma once

#include "textio/byte_chunks.h"
#include "textio/char_map.h"

#include <cstddef>
#include <cstdint>

// Text is scanned a window of four chunks at a time.
constexpr std::size_t kWindow = 4 * kChunkSize;

// What the translation may touch beyond what it is given, for the streams
// to size their buffers by. It loads up to kTranslationReadsPast bytes past
// a span's end, never using them; the byte right after the span must not be
// an LF, so that a CR that ends the span is a character of its own. It
// stores up to kTranslationStoresPast bytes past the end of what it wrote,
// and may write up to kTranslationOverrunChars characters, held in at most
// kTranslationOverrunBytes bytes, past the limits it is given: a window.
constexpr std::size_t kTranslationReadsPast = kWindow;
constexpr std::size_t kTranslationStoresPast = kWindow;
constexpr std::size_t kTranslationOverrunChars = kWindow * kLongestReplacement;
constexpr std::size_t kTranslationOverrunBytes = kWindow * kMostEncodedBytes;

// No limit on the characters written: they are then not counted.
constexpr std::size_t kUncounted = SIZE_MAX;

struct Translated {
    std::size_t consumed;  // bytes of the span, from its start
    std::size_t bytes;     // bytes written
    std::size_t chars;     // the characters those bytes hold, an LF with its CR one; 0 when uncounted
};

// Translates span[0, size) into `buffer` under `map`, and stops at the
// span's end, or as soon as at least `byte_limit` bytes or more than
// `char_limit` characters are written. It scans with the widest chunks the
// processor has, chosen once, at the first call.
Translated translate(const unsigned char* span, std::size_t size, unsigned char* buffer, std::size_t byte_limit,
                     std::size_t char_limit, const CharMap& map);

// The widths of chunk the translation scans with: 16 bytes everywhere, and
// 32 where the build has the AVX2 scan and the processor runs it. Both give
// the same bytes; the tests run each that is available.
enum class ScanWidth { Bytes16, Bytes32 };
bool scan_width_available(ScanWidth width);
Translated translate_with(ScanWidth width, const unsigned char* span, std::size_t size, unsigned char* buffer,
                          std::size_t byte_limit, std::size_t char_limit, const CharMap& map);

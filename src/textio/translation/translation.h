// The translation, from memory to memory: the characters of a span are
// written as a map says, each LF as CR LF, and the CR of each CR LF in the
// span is dropped. It knows no stream: the input stream hands it spans, the
// output stream a buffer to write into, under the rules of contract.h.
#pragma once

#include "textio/translation/char_map.h"
#include "textio/translation/contract.h"

#include <cstddef>

// Translates span[0, size) into `buffer` under `map`, and stops at the
// span's end, or as soon as at least `byte_limit` bytes or more than
// `char_limit` characters are written. It scans with the widest chunks the
// processor has, chosen once, at the first call.
Translated translate(const unsigned char* span, std::size_t size, unsigned char* buffer, std::size_t byte_limit,
                     std::size_t char_limit, const CharMap& map);

// The widths of chunk the translation scans with: 16 bytes everywhere, and
// 32 where the build has the AVX2 scan and the processor runs it. Both give
// the same bytes; the tests run each that is available. For them, the
// environment variable SCRIVLET_SCAN_WIDTH=16, seen at the first call of
// `translate`, keeps it to 16 bytes.
enum class ScanWidth { Bytes16, Bytes32 };
bool scan_width_available(ScanWidth width);
// The width `translate` scans with in this process, and the instructions
// of that scan ("AVX2", "SSE2", "WebAssembly SIMD" or "portable"), so that
// a test or a benchmark can say which scan it measured.
ScanWidth scan_width_in_use();
const char* scan_instructions(ScanWidth width);
Translated translate_with(ScanWidth width, const unsigned char* span, std::size_t size, unsigned char* buffer,
                          std::size_t byte_limit, std::size_t char_limit, const CharMap& map);

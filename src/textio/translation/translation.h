// The translation, from memory to memory: the characters of a span are
// written as a map says, each LF as CR LF, and the CR of each CR LF in the
// span is dropped. It knows no stream: the input stream hands it spans, the
// output stream a buffer to write into, under the rules of contract.h.
#pragma once

#include "textio/translation/char_map.h"
#include "textio/translation/contract.h"
#include "textio/translation/vector_width.h"

#include <cstddef>

// Translates span[0, size) into `buffer` under `map`, and stops at the
// span's end, or as soon as at least `byte_limit` bytes or more than
// `char_limit` characters are written. It scans with the widest chunks the
// processor has (vector_width.h).
Translated translate(const unsigned char* span, std::size_t size, unsigned char* buffer, std::size_t byte_limit,
                     std::size_t char_limit, const CharMap& map);

// The same with chunks of `width`, which must be available.
Translated translate_with(ScanWidth width, const unsigned char* span, std::size_t size, unsigned char* buffer,
                          std::size_t byte_limit, std::size_t char_limit, const CharMap& map);

// The copy from an input text stream to an output text stream, in one pass.
#pragma once

#include "textio/streams/text_input.h"
#include "textio/streams/text_output.h"
#include "textio/translation/char_map.h"

// Reads `in` to its end and writes each character's replacement from `map`
// to `out`, under the rules of both streams: each span read is translated
// into the buffer the output stream makes available, and each write is
// finished before the next read, which may wait. Reads no more once `out`
// has failed.
void copy_mapped(TextInput& in, TextOutput& out, const CharMap& map);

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

// Lets the system read a named file ahead and write its output behind
// while the copy translates, where it can and both are regular files: the
// output's pieces, and the input if it is more than a block (a smaller one
// is read in one call, which a ring would only add to). The bytes are the
// same either way. Called before the document is written.
void overlap_streams(TextInput& in, TextOutput& out);

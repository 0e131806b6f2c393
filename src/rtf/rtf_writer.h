// One input text stream to one complete RTF document.
#pragma once

#include "rtf/font_face.h"
#include "textio/streams/text_input.h"
#include "textio/streams/text_output.h"
#include "textio/translation/char_map.h"

// Writes the prologue, the translation of every input character, and "}".
// Opens and closes nothing; stops early once the output has failed.
void write_rtf_document(TextInput& in, TextOutput& out, FontFace font);

// The three lines every document begins with.
void write_rtf_prologue(TextOutput& out, FontFace font);

// What each input character becomes in a document.
extern const CharMap kRtfCharacters;

// One input text stream to one complete RTF document.
#pragma once

#include "rtf/font_face.h"
#include "textio/streams/text_copy.h"
#include "textio/translation/char_map.h"

// Writes the prologue, the translation of every input character, and "}".
// Opens and closes nothing; stops early once the output has failed. A text
// read as saved gives the hook that writes the characters Mac Roman lacks
// (rtf/unicode_text.h); a text read as it is needs none.
void write_rtf_document(TextInput& in, TextOutput& out, FontFace font, const CopyHook* hook = nullptr);

// What each input character becomes in a document.
extern const CharMap kRtfCharacters;

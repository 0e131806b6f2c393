// One input text stream to one complete RTF document.
#pragma once

#include "run_plan.h"
#include "textio/text_input.h"
#include "textio/text_output.h"

#include <cstddef>

// Writes the prologue, the translation of every input character, and "}".
// Opens and closes nothing; stops early once the output has failed.
void write_rtf_document(TextInput& in, TextOutput& out, FontFace font);

// The longest translation of one character: "\n\\par ".
constexpr std::size_t kLongestTranslation = 6;

// Writes the translation of one input character to `dst`; returns its length.
std::size_t translate_char(unsigned char c, char* dst);

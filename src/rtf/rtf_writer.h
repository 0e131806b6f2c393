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

// What `translate_text` may need at `dst` for `size` characters: it stores
// whole words, and may write a little past the end it returns.
constexpr std::size_t translation_room(std::size_t size) { return size * kLongestTranslation + 8; }

// Writes the translations of `size` characters to `dst`; returns the end.
unsigned char* translate_text(const unsigned char* src, std::size_t size, unsigned char* dst);

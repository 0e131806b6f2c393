// The document of a text read as it was saved: the one conversion that the
// page and the drop targets share, and the words that say what it came to.
// The console program copies bytes as they are and uses none of this.
#pragma once

#include "messages.h"
#include "rtf/font_face.h"
#include "rtf/unicode_text.h"
#include "textio/charsets/decoder.h"
#include "textio/streams/decoding_source.h"
#include "textio/streams/text_input.h"
#include "textio/streams/text_output.h"

#include <cstdint>
#include <string>
#include <vector>

// How texts are read: as the user asked, with `fallback` for one that is
// not UTF-8 (Windows-1252, or the code page `code_page` gives).
// `decode_first` decodes UTF-8 before the copy, as every other encoding
// is, and not where the copy's scan stops: the slower way, which the other
// must match byte for byte.
struct SavedReading {
    Reading reading = Reading::AsSaved;
    Encoding fallback = Encoding::Windows1252;
    const CodePage* code_page = nullptr;
    bool decode_first = false;
};

// What one conversion came to.
struct AsSavedOutcome {
    ReadingOutcome reading;
    // The characters Mac Roman lacks that the document keeps as Unicode.
    std::uint64_t lacked = 0;
    std::uint64_t lacked_distinct = 0;
    LackedCount listed[kListedMost] = {};
    unsigned listed_count = 0;
    bool read_failed = false;                   // a read failed, or the file could not be read again
    OsFailure read_failure = OsFailure::Other;  // why, as the system said
    bool changed = false;                       // the file changed while it was read: the document is not the file's
    AfterText after_ctrl_z;
};

// The input side of a conversion, made once and used for file after file:
// the caller opens `in` on the file (or attaches it to standard input) and
// closes it.
struct SavedInput {
    TextInput in;
    DecodingSource source;
    UnicodeText text;
};

// Reads the file of `input.in` as `how` says and writes its document to
// `out`, which it starts again from nothing where the text must be read
// again.
AsSavedOutcome convert_as_saved(SavedInput& input, TextOutput& out, FontFace font, const SavedReading& how);

// What went wrong with a conversion, the first thing a person must know:
// a file that changed while it was read, then a read that failed, then a
// write that failed; `failed` false where nothing did.
struct ConversionFailure {
    bool failed = false;
    Problem problem = Problem::Write;
    OsFailure why = OsFailure::Other;
};
ConversionFailure first_failure(const AsSavedOutcome& outcome, const TextOutput& out);

// The notes on a document that was made: each something its user may want
// to act on (a guess at how the text was saved, a Ctrl-Z that cut it, bytes
// that are no character), in plain words, with the line it is on; none
// where the text was read as it was saved, as the user's system reads it.
// `code_page` is the number the fallback is named by.
std::vector<std::string> as_saved_notes(const AsSavedOutcome& outcome, unsigned code_page, Face face);
// For those who want to know what a reader without Unicode shows: the
// characters Mac Roman lacks that the document keeps as Unicode, a heading
// and each with its count and fallback ("Ł ×12 (L)"); empty where there
// are none.
struct LackedDetails {
    std::string heading;
    std::vector<std::string> items;
};
LackedDetails lacked_details(const AsSavedOutcome& outcome);

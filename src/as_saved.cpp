/*
 * Runs one text through the decoder, the RTF writer and the output, and repeats the whole document
 * when a byte contradicts the first reading. What happened is gathered into one plain outcome, and
 * the other functions only read that outcome: one picks the failure to report, one words the
 * notes, one lists the characters Mac Roman lacks. They expect the outcome of a finished
 * conversion. The failure check also needs the output it was written to, before that output's
 * failure is cleared.
 */
#include "as_saved.h"

#include "rtf/rtf_writer.h"
#include "textio/charsets/utf8.h"
#include "textio/streams/read_ahead.h"

// Blocks of the text read at once while it is converted: the copy, which
// decodes as it writes, is slower than the kernel's reads, and three keep
// it as fed as four do (bench/README.md), with a block less in memory.
constexpr unsigned kBlocksAhead = 3;

// `input.in` must be open and `out` attached before the call. The source and text state are
// started anew here, which lets one SavedInput serve file after file.
AsSavedOutcome convert_as_saved(SavedInput& input, TextOutput& out, FontFace font, const SavedReading& how) {
    AsSavedOutcome outcome;
    BlockReader& reader = input_reader(input.in);
    DecodingSource& source = input.source;
    start_decoding_source(source, reader, how.reading, how.fallback, how.code_page);
    // UTF-8 then reaches the writer undecoded, and the hook decodes it where the copy stops.
    if (!how.decode_first) hand_out_utf8_as_read(source);
    overlap_streams(input.in, out, kBlocksAhead);
    for (;;) {
        read_through(input.in, text_source_of(source));
        // Started inside the loop, so that a second pass does not go on from the state the
        // discarded pass left.
        start_unicode_text(input.text, source);
        CopyHook hook = unicode_text_hook(input.text);
        write_rtf_document(input.in, out, font, &hook);
        end_of_text(source);
        // A failed output ends the loop even after a contradiction, since writing again would not
        // mend it. The failure stays in `out`, where first_failure looks for it.
        if (!contradicted(source) || output_failed(out)) break;
        // It looked like UTF-8 until a byte said otherwise: the document
        // again, from the file's start, in the fallback.
        restart_text_output(out);
        write_behind(out);
        if (!read_again_in_fallback(source, &outcome.read_failure)) {
            outcome.read_failed = true;
            break;
        }
    }
    // Where the stream itself recorded a failure, its reason replaces one left by a failed second
    // reading.
    if (read_failed(input.in)) {
        outcome.read_failed = true;
        outcome.read_failure = read_failure(input.in);
    }
    // Must follow both places that set read_failed: the reader is asked about a change only when
    // the reading succeeded, while a change found between two readings counts either way.
    outcome.changed = changed_between_readings(source) || (!outcome.read_failed && changed_while_read(reader));
    outcome.after_ctrl_z = after_text(source);
    outcome.reading = source_outcome(source);
    const LackedCharacters& lacked = input.text.lacked;
    outcome.lacked = lacked_count(lacked);
    outcome.lacked_distinct = lacked_distinct(lacked);
    // The entries are copied, so the outcome stays valid when `input` goes on to the next file.
    // Their number must not exceed kListedMost, the size of the array.
    const LackedCount* listed = nullptr;
    outcome.listed_count = lacked_listed(lacked, &listed);
    for (unsigned i = 0; i < outcome.listed_count; ++i) outcome.listed[i] = listed[i];
    return outcome;
}

ConversionFailure first_failure(const AsSavedOutcome& outcome, const TextOutput& out) {
    if (outcome.changed) return ConversionFailure{true, Problem::Changed, OsFailure::Other};
    if (outcome.read_failed) return ConversionFailure{true, Problem::Read, outcome.read_failure};
    if (output_failed(out)) return ConversionFailure{true, Problem::Write, output_failure(out)};
    // With `failed` false, the default problem and reason mean nothing.
    return ConversionFailure{};
}

namespace {

// A count as a reader reads it: 1,476,868.
std::string grouped(std::uint64_t count) {
    std::string digits = std::to_string(count);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // Counts the digits still to come. For 123456 the test also holds at i = 0, where i > 0
        // prevents a leading comma; at i = 3 three digits remain, giving 123,456.
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

std::string counted(std::uint64_t count, const char* one, const char* many) {
    return grouped(count) + " " + (count == 1 ? one : many);
}

std::string code_point(char32_t code) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out = "U+";
    // At least four digits, and more only when needed: 0x301 gives U+0301, 0x1F600 takes five
    // digits, and values above 0xFFFFF take six.
    int digits = code > 0xFFFF ? 5 + (code > 0xFFFFF ? 1 : 0) : 4;
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) out += kHex[(code >> shift) & 0xF];
    return out;
}

// A character as a message shows it: itself, or its code point where it
// would be a blank or sit on the character before it.
std::string shown(char32_t code) {
    if (named_by_code_point(code)) return code_point(code);
    std::string out;
    append_utf8(out, code);
    return out;
}

// `fallback` is a Mac Roman byte. The no-fallback value is tested before the lookup, and the two
// blanks are named in words because they could not be seen between parentheses.
std::string fallback_shown(unsigned char fallback) {
    if (fallback == kNoFallback) return "none";
    if (fallback == ' ') return "space";
    if (fallback == 0xCA) return "no-break space";
    std::string out;
    append_utf8(out, mac_roman_character(fallback));
    return out;
}

// An encoding as Notepad names it in its list of encodings.
std::string encoding_name(Encoding encoding, unsigned code_page) {
    switch (encoding) {
    case Encoding::Utf8: return "UTF-8";
    case Encoding::Utf16Le: return "UTF-16 LE";
    case Encoding::Utf16Be: return "UTF-16 BE";
    case Encoding::Windows1252: return "Windows-1252";
    case Encoding::CodePage: return "code page " + std::to_string(code_page);
    }
    // The switch has no default, so a compiler can warn of an encoding added without a name; this
    // line answers only a value outside the list.
    return "UTF-8";
}

// What a person does for a document read otherwise than it was saved.
std::string save_as_utf8(Face face) {
    return "save the text as UTF-8 and " + std::string(remaking(face)) + " it again";
}

// The note on how the text was read, where that was a guess its user may
// want to check; else empty.
std::string reading_note(const ReadingOutcome& r, unsigned code_page, Face face) {
    std::string fallback = encoding_name(r.encoding, code_page);
    std::string line = grouped(r.contradicted_line);
    switch (r.found) {
    case Found::ZeroBytes:
        return "read as " + fallback +
               ", which it looks like, though it does not say so; if its document looks "
               "wrong, " +
               save_as_utf8(face);
    case Found::NotUtf8:
        return "not saved as UTF-8 (line " + line + " is not), so read as " + fallback + "; if letters look wrong, " +
               save_as_utf8(face);
    case Found::Contradicted:
        return "mostly not UTF-8 (from line " + line + " on), so read as " + fallback + "; if letters look wrong, " +
               save_as_utf8(face);
    case Found::Strays: {
        // The text as a whole was read as UTF-8, so the name for the stray bytes comes from the
        // code page number: 1252 gives "Windows-1252", 1250 gives "code page 1250".
        std::string name = encoding_name(code_page == 1252 ? Encoding::Windows1252 : Encoding::CodePage, code_page);
        return r.stray_bytes == 1
                   ? "read as UTF-8 but for one byte on line " + line + ", read as " + name + "; check the letter there"
                   : "read as UTF-8 but for " + grouped(r.stray_bytes) + " bytes from line " + line + " on, read as " +
                         name + "; check the letters there";
    }
    case Found::Asked:
    case Found::Mark:
    case Found::Utf8Throughout: break;
    }
    return "";
}

}  // namespace

std::vector<std::string> as_saved_notes(const AsSavedOutcome& outcome, unsigned code_page, Face face) {
    std::vector<std::string> notes;
    const ReadingOutcome& r = outcome.reading;
    std::string reading = reading_note(r, code_page, face);
    // An empty string must not become a note: run_drops counts any note as worth reading, which
    // can keep a window open.
    if (!reading.empty()) notes.push_back(reading);
    const AfterText& after = outcome.after_ctrl_z;
    // A Ctrl-Z with nothing after it gives no note. Where the bytes were not counted to the end,
    // the wording gives no number.
    if (after.bytes > 0) {
        notes.push_back("the text ends at a Ctrl-Z on line " + grouped(r.ctrl_z_line) +
                        ", as old programs ended a text; " +
                        (!after.counted     ? std::string("what follows it is")
                         : after.bytes == 1 ? std::string("the byte after it is")
                                            : "the " + grouped(after.bytes) + " bytes after it are") +
                        " left out");
    }
    // The escaped bytes are U+FFFD, the replacement character, in UTF-8.
    if (r.broken_bytes > 0) {
        notes.push_back(r.broken_bytes == 1 ? "a byte on line " + grouped(r.first_broken_line) +
                                                  " is no character, and is written as \xEF\xBF\xBD"
                                            : grouped(r.broken_bytes) + " bytes are no character (the first on line " +
                                                  grouped(r.first_broken_line) + "), and are written as \xEF\xBF\xBD");
    }
    return notes;
}

LackedDetails lacked_details(const AsSavedOutcome& o) {
    LackedDetails details;
    if (o.lacked == 0) return details;
    details.heading = counted(o.lacked, "character Mac Roman lacks", "characters Mac Roman lacks") +
                      ", kept as Unicode, and what a reader without Unicode shows of each";
    for (unsigned i = 0; i < o.listed_count; ++i) {
        const LackedCount& lacked = o.listed[i];
        std::string item = shown(lacked.code);
        // The escaped bytes are the multiplication sign in UTF-8; a character met once shows no
        // count.
        if (lacked.count > 1) item += " \xC3\x97" + grouped(lacked.count);
        details.items.push_back(item + " (" + fallback_shown(lacked.fallback) + ")");
    }
    // Counts different characters, not occurrences: 50 distinct with 20 listed ends in "and 30
    // more". The test also keeps the unsigned subtraction from wrapping.
    if (o.lacked_distinct > o.listed_count)
        details.items.push_back("and " + grouped(o.lacked_distinct - o.listed_count) + " more");
    return details;
}

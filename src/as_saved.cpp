#include "as_saved.h"

#include "rtf/rtf_writer.h"
#include "textio/charsets/utf8.h"

AsSavedOutcome convert_as_saved(SavedInput& input, TextOutput& out, FontFace font, const SavedReading& how) {
    AsSavedOutcome outcome;
    BlockReader& reader = input_reader(input.in);
    DecodingSource& source = input.source;
    start_decoding_source(source, reader, how.reading, how.fallback, how.code_page);
    if (worth_reading_ahead(reader)) {
        write_behind(out);
        read_ahead(reader);
    }
    for (;;) {
        read_through(input.in, text_source_of(source));
        start_unicode_text(input.text);
        CopyHook hook = unicode_text_hook(input.text);
        write_rtf_document(input.in, out, font, &hook);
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
    if (read_failed(input.in)) {
        outcome.read_failed = true;
        outcome.read_failure = read_failure(input.in);
    }
    outcome.changed = changed_between_readings(source) || (!outcome.read_failed && changed_while_read(reader));
    outcome.after_ctrl_z = after_text(source);
    outcome.reading = source_outcome(source);
    const LackedCharacters& lacked = input.text.lacked;
    outcome.lacked = lacked_count(lacked);
    outcome.lacked_distinct = lacked_distinct(lacked);
    const LackedCount* listed = nullptr;
    outcome.listed_count = lacked_listed(lacked, &listed);
    for (unsigned i = 0; i < outcome.listed_count; ++i) outcome.listed[i] = listed[i];
    return outcome;
}

ConversionFailure first_failure(const AsSavedOutcome& outcome, const TextOutput& out) {
    if (outcome.changed) return ConversionFailure{true, Problem::Changed, OsFailure::Other};
    if (outcome.read_failed) return ConversionFailure{true, Problem::Read, outcome.read_failure};
    if (output_failed(out)) return ConversionFailure{true, Problem::Write, output_failure(out)};
    return ConversionFailure{};
}

namespace {

// A count as a reader reads it: 1,476,868.
std::string grouped(std::uint64_t count) {
    std::string digits = std::to_string(count);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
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

std::string fallback_shown(unsigned char fallback) {
    if (fallback == kNoFallback) return "none";
    if (fallback == ' ') return "space";
    if (fallback == 0xCA) return "no-break space";
    std::string out;
    append_utf8(out, mac_roman_character(fallback));
    return out;
}

std::string encoding_name(Encoding encoding, unsigned code_page) {
    switch (encoding) {
    case Encoding::Utf8: return "UTF-8";
    case Encoding::Utf16Le: return "UTF-16, little-endian";
    case Encoding::Utf16Be: return "UTF-16, big-endian";
    case Encoding::Windows1252: return "Windows-1252";
    case Encoding::CodePage: return "code page " + std::to_string(code_page);
    }
    return "UTF-8";
}

std::string how_read(const ReadingOutcome& r, unsigned code_page) {
    std::string name = encoding_name(r.encoding, code_page);
    bool utf16 = r.encoding == Encoding::Utf16Le || r.encoding == Encoding::Utf16Be;
    switch (r.found) {
    case Found::Contradicted:
        return "not UTF-8 throughout (byte " + grouped(r.contradicted_at + 1) +
               " is no part of a character), so read as " + name;
    case Found::ZeroBytes: return "read as " + name + ", as its zero bytes show (it has no byte order mark)";
    case Found::Utf8Throughout:
        if (!r.beyond_ascii) return "read as ASCII";
        break;
    case Found::Mark:
    case Found::Asked:
    case Found::NotUtf8: break;
    }
    return "read as " + (utf16 ? std::string("UTF-16") : name);
}

std::string lacked_words(const AsSavedOutcome& o) {
    std::string said = counted(o.lacked, "character Mac Roman lacks is", "characters Mac Roman lacks are") +
                       " kept as Unicode, with a fallback for readers without it: ";
    for (unsigned i = 0; i < o.listed_count; ++i) {
        const LackedCount& lacked = o.listed[i];
        if (i > 0) said += ", ";
        said += shown(lacked.code);
        if (lacked.count > 1) said += " \xC3\x97" + grouped(lacked.count);
        said += " (" + fallback_shown(lacked.fallback) + ")";
    }
    if (o.lacked_distinct > o.listed_count) said += ", and " + grouped(o.lacked_distinct - o.listed_count) + " more";
    return said;
}

}  // namespace

std::string as_saved_words(const AsSavedOutcome& outcome, unsigned code_page) {
    const ReadingOutcome& r = outcome.reading;
    std::string said = how_read(r, code_page);
    const AfterText& after = outcome.after_ctrl_z;
    if (after.bytes > 0) {
        said += "; a Ctrl-Z ends the text at byte " + grouped(r.ctrl_z_at + 1) + ": " +
                (!after.counted     ? std::string("what follows it is")
                 : after.bytes == 1 ? std::string("the byte after it is")
                                    : "the " + grouped(after.bytes) + " bytes after it are") +
                " left out";
    }
    if (r.broken_bytes > 0) {
        said += "; " + counted(r.broken_bytes, "byte is", "bytes are") + " no part of a character (" +
                (r.broken_bytes == 1 ? "byte " : "the first is byte ") + grouped(r.first_broken + 1) +
                "), written as U+FFFD (?)";
    }
    if (outcome.lacked > 0) said += "; " + lacked_words(outcome);
    return said;
}

bool as_saved_worth_saying(const AsSavedOutcome& outcome) {
    const ReadingOutcome& r = outcome.reading;
    return outcome.lacked > 0 || r.broken_bytes > 0 || outcome.after_ctrl_z.bytes > 0 || r.found == Found::ZeroBytes ||
           r.found == Found::Contradicted;
}

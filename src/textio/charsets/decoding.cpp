/*
 * Turns text bytes in UTF-8, UTF-16, Windows-1252 or a code page into Mac Roman, one byte for each
 * character, with a likeness or a ? where Mac Roman has none. The same bytes go through twice.
 * First survey_bytes takes each block and finish_survey closes, which gives encoding_for and
 * decoder_for what they need to set up a Decoder; then decode_block and finish_decoding write the
 * output. Whatever a block's end cuts waits in the Survey or the Decoder for the next block, so
 * blocks must come in order. Both passes keep a checksum, which same_bytes compares, and
 * reading_said puts the result into words.
 */
#include "textio/charsets/decoding.h"

#include "textio/charsets/charset_tables.h"
#include "textio/system/name_encoding.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr unsigned char kQuestionMark = '?';
// Ctrl-Z ends a text: what follows it is neither decoded nor counted.
constexpr unsigned char kCtrlZ = 0x1A;
// Caps how many replaced characters a message lists for each kind; the counts go on past it.
constexpr unsigned kShownMost = 10;

// How a character is written in Mac Roman.
enum class Kind : unsigned char { Held, Likeness, Missing };
struct Written {
    unsigned char byte;
    Kind kind;
};

// Binary search for the first pair not below `code`, so the table must be in ascending order of
// code.
template <std::size_t N>
const CharsetPair* find(const CharsetPair (&pairs)[N], char32_t code) {
    std::size_t low = 0;
    std::size_t high = N;
    while (low < high) {
        std::size_t middle = (low + high) / 2;
        if (pairs[middle].code < code) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    // A code above all in the table leaves low at N, so the bound is tested before the element is
    // read.
    return low < N && pairs[low].code == code ? &pairs[low] : nullptr;
}

// The exact table is asked first, so a character found in both gets its own byte and is not
// counted as replaced.
Written written_slowly(char32_t code) {
    if (const CharsetPair* held = find(kMacRoman, code)) return {held->byte, Kind::Held};
    if (const CharsetPair* like = find(kLikenesses, code)) return {like->byte, Kind::Likeness};
    return {kQuestionMark, Kind::Missing};
}

// Latin-1's characters, the most common above 127, without a search.
struct Latin1Table {
    Written of[128];
};
// Must call written_slowly, not written: written's static table is still being initialised while
// this runs, and entering it again would be undefined.
Latin1Table make_latin1_table() {
    Latin1Table table{};
    for (char32_t code = 0x80; code < 0x100; ++code) table.of[code - 0x80] = written_slowly(code);
    return table;
}

// Gives the same answer as written_slowly for 0x80 and up, only sooner below 0x100: U+00E9 is
// entry 0x69 of the table, which is filled on the first call that needs it.
Written written(char32_t code) {
    if (code < 0x80) return {static_cast<unsigned char>(code), Kind::Held};
    static const Latin1Table kLatin1 = make_latin1_table();
    if (code < 0x100) return kLatin1.of[code - 0x80];
    return written_slowly(code);
}

// A byte as \xNN, or a UTF-16 unit as \uNNNN.
template <int kDigits>
void append_hex(std::string& text, unsigned value) {
    static const char kHex[] = "0123456789ABCDEF";
    text += kDigits == 2 ? "\\x" : "\\u";
    // Highest digit first: with four digits the shifts are 12, 8, 4 and 0, so 0xD83D comes out as
    // D83D.
    for (int shift = 4 * (kDigits - 1); shift >= 0; shift -= 4) text += kHex[(value >> shift) & 0xF];
}

// A character Mac Roman lacks, counted and shown as `shown` says.
void count_replaced(Decoder& d, Kind kind, const std::string& shown) {
    if (kind == Kind::Likeness) {
        ++d.likenesses;
        // The count is compared before it grows, so the first ten are listed and the eleventh is
        // only counted.
        if (d.shown_likeness_count++ < kShownMost) d.shown_likenesses += shown;
    } else {
        ++d.question_marks;
        if (d.shown_question_count++ < kShownMost) d.shown_question_marks += shown;
    }
}

// Writes character `code` at `out`; returns where it ends.
unsigned char* put(Decoder& d, unsigned char* out, char32_t code) {
    // Ends the text but does not return: the Ctrl-Z itself is still written as its last byte.
    // Ctrl-Z in UTF-16 or a code page is caught here too.
    if (code == kCtrlZ) d.ended = true;
    Written w = written(code);
    if (w.kind != Kind::Held) {
        std::string shown;
        append_utf8(shown, code);
        count_replaced(d, w.kind, shown);
    }
    *out = w.byte;
    return out + 1;
}

// A byte that is no character: a ?, shown as \xNN.
unsigned char* put_not_a_character(Decoder& d, unsigned char* out, unsigned char byte) {
    std::string shown;
    append_hex<2>(shown, byte);
    count_replaced(d, Kind::Missing, shown);
    *out = kQuestionMark;
    return out + 1;
}

// `by` must be 1 to 63; 0 would shift right by all 64 bits, which is undefined.
std::uint64_t rotated(std::uint64_t word, unsigned by) { return (word << by) | (word >> (64 - by)); }

// The checksum takes 32 bytes at a time: four words, each turned its own
// way, then mixed in by a rotation, so that any one changed byte changes
// it, at a fraction of the cost of the reading.
void mix_unit(Checksum& c, const unsigned char* bytes) {
    // Reads exactly 32 bytes at any alignment, so the checksum's tail must be as long as these
    // words. They are taken in the machine's byte order, so values compare only with ones made on
    // the same kind of machine.
    std::uint64_t words[4];
    std::memcpy(words, bytes, sizeof words);
    c.value = rotated(c.value, 7) ^ words[0] ^ rotated(words[1], 16) ^ rotated(words[2], 32) ^ rotated(words[3], 48);
}

// The result does not depend on how the text is cut into blocks: of two blocks of 20 bytes, the
// first waits in the tail, 12 of the second complete the unit, and 8 wait in turn.
void absorb(Checksum& c, const unsigned char* bytes, std::size_t size) {
    c.size += size;
    if (c.tail_size > 0) {
        std::size_t take = std::min<std::size_t>(size, sizeof c.tail - c.tail_size);
        std::memcpy(c.tail + c.tail_size, bytes, take);
        c.tail_size += static_cast<unsigned>(take);
        bytes += take;
        size -= take;
        // Without this return, the copy at the end would set tail_size to what is left of the
        // block, 0, and lose the bytes waiting here.
        if (c.tail_size < sizeof c.tail) return;
        mix_unit(c, c.tail);
        c.tail_size = 0;
    }
    for (; size >= sizeof c.tail; size -= sizeof c.tail, bytes += sizeof c.tail) mix_unit(c, bytes);
    std::memcpy(c.tail, bytes, size);
    c.tail_size = static_cast<unsigned>(size);
}

std::uint64_t finished(const Checksum& c) {
    // Works on a copy, so the checksum itself can take more bytes afterwards.
    Checksum last = c;
    std::memset(last.tail + last.tail_size, 0, sizeof last.tail - last.tail_size);
    mix_unit(last, last.tail);
    // The size tells apart texts that the zero padding makes alike, such as one ending in a zero
    // byte and the same one without it.
    return rotated(last.value, 7) ^ last.size;
}

// The length of a UTF-8 character from its first byte, 0 where it begins
// none; and the range its second byte must be in.
struct Lead {
    unsigned length;
    unsigned char low;
    unsigned char high;
};
// C0 and C1 begin nothing, and E0 and F0 narrow the second byte, because the character would fit a
// shorter form: E0 9F BF would be U+07FF. ED stops at 9F to keep surrogates out, F4 at 8F to stay
// within U+10FFFF. ASCII gets 0 as well, so callers must deal with it first.
inline Lead lead_of(unsigned char byte) {
    if (byte < 0xC2) return {0, 0, 0};
    if (byte < 0xE0) return {2, 0x80, 0xBF};
    if (byte == 0xE0) return {3, 0xA0, 0xBF};
    if (byte == 0xED) return {3, 0x80, 0x9F};
    if (byte < 0xF0) return {3, 0x80, 0xBF};
    if (byte == 0xF0) return {4, 0x90, 0xBF};
    if (byte < 0xF4) return {4, 0x80, 0xBF};
    if (byte == 0xF4) return {4, 0x80, 0x8F};
    return {0, 0, 0};
}

// Whether `byte` goes on a UTF-8 character whose first byte says `lead`,
// `seen` bytes of it so far.
bool continues(unsigned char byte, Lead lead, unsigned seen) {
    // Only the second byte has a range of its own; later ones may be anything from 80 to BF.
    return seen == 1 ? byte >= lead.low && byte <= lead.high : (byte & 0xC0) == 0x80;
}

// Whether eight bytes at `bytes` are all ASCII, and sixteen.
bool ascii_word(const unsigned char* bytes) {
    std::uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    // The top bit of each byte is set just when it is above 127, so one AND tests all eight.
    return (word & 0x8080808080808080u) == 0;
}
bool ascii_words(const unsigned char* bytes) {
    std::uint64_t words[2];
    std::memcpy(words, bytes, sizeof words);
    return ((words[0] | words[1]) & 0x8080808080808080u) == 0;
}

// The survey's UTF-8 check of one byte, across blocks.
void survey_byte(Survey& s, const unsigned char* at, std::uint64_t offset) {
    unsigned char byte = *at;
    if (s.pending == 0) {
        if (byte < 0x80) return;
        // Set before the byte is judged: a bad byte ends the check, and encoding_for takes a text
        // without this flag for ASCII.
        s.any_above_127 = true;
        Lead lead = lead_of(byte);
        if (lead.length == 0) {
            s.valid_utf8 = false;
            s.first_invalid = offset;
            return;
        }
        s.lead = byte;
        s.pending = lead.length - 1;
        s.seen = 1;
        return;
    }
    // The place kept is that of the byte that failed to follow, not of the character's first byte:
    // C3 at 5 and 41 at 6 give 6.
    if (!continues(byte, lead_of(s.lead), s.seen)) {
        s.valid_utf8 = false;
        s.first_invalid = offset;
        s.pending = 0;
        return;
    }
    ++s.seen;
    if (--s.pending == 0) ++s.utf8_sequences;
}

}  // namespace

void survey_bytes(Survey& s, const unsigned char* bytes, std::size_t size) {
    // s.size still counts only earlier blocks here, so a byte order mark is gathered even when
    // blocks of one byte split it.
    for (std::size_t i = 0; i < size && s.size + i < 3; ++i) s.first_bytes[s.size + i] = bytes[i];
    absorb(s.checksum, bytes, size);
    std::size_t i = 0;
    // Stops for good at the first bad byte, so utf8_sequences counts only characters before it.
    // The checksum and the size still take in the whole block.
    while (i < size && s.valid_utf8) {
        if (s.pending == 0) {
            while (size - i >= 16 && ascii_words(bytes + i)) i += 16;
            while (i < size && bytes[i] < 0x80) ++i;
            if (i == size) break;
            // Any byte from 80 to BF may follow C2 to DF, so this needs no lead_of. A pair split
            // by the block's end falls to survey_byte, which remembers the first half.
            if (bytes[i] >= 0xC2 && bytes[i] < 0xE0 && size - i >= 2 && (bytes[i + 1] & 0xC0) == 0x80) {
                s.any_above_127 = true;
                ++s.utf8_sequences;
                i += 2;
                continue;
            }
        }
        survey_byte(s, bytes + i, s.size + i);
        ++i;
    }
    // Moved on last, since the places above are reckoned from the block's start.
    s.size += size;
}

// Call it once after the last block and before encoding_for. A character still waiting for bytes
// makes the text invalid, at the place where the next byte was due: 5 in a text of five bytes.
void finish_survey(Survey& s) {
    if (s.valid_utf8 && s.pending != 0) {
        s.valid_utf8 = false;
        s.first_invalid = s.size;
    }
}

namespace {

bool starts_with(const Survey& s, const unsigned char* mark, std::size_t length) {
    // The size is tested first, so a text shorter than the mark never matches on bytes it does not
    // have.
    return s.size >= length && std::memcmp(s.first_bytes, mark, length) == 0;
}

const unsigned char kUtf8Mark[] = {0xEF, 0xBB, 0xBF};
const unsigned char kUtf16LeMark[] = {0xFF, 0xFE};
const unsigned char kUtf16BeMark[] = {0xFE, 0xFF};

}  // namespace

// What the user chose outweighs even a mark. Otherwise marks come before the UTF-8 check, because
// FF and FE are never valid UTF-8 and a marked UTF-16 text would end up in the fallback.
Encoding encoding_for(const Survey& s, Reading reading, Encoding fallback) {
    switch (reading) {
    case Reading::AsWritten: return Encoding::AsWritten;
    case Reading::Utf8: return Encoding::Utf8;
    case Reading::Windows1252: return Encoding::Windows1252;
    case Reading::Detect: break;
    }
    if (starts_with(s, kUtf8Mark, 3)) return Encoding::Utf8;
    if (starts_with(s, kUtf16LeMark, 2)) return Encoding::Utf16Le;
    if (starts_with(s, kUtf16BeMark, 2)) return Encoding::Utf16Be;
    // ASCII alone is the same in Mac Roman, so it can be copied without decoding.
    if (!s.any_above_127) return Encoding::AsWritten;
    return s.valid_utf8 ? Encoding::Utf8 : fallback;
}

// The mark is skipped only when it belongs to the encoding chosen: EF BB BF read as Windows-1252
// stays as three characters. `code_page` is kept as a pointer, so it must outlive the decoder, and
// it must not be null for Encoding::CodePage.
Decoder decoder_for(Encoding encoding, const Survey& survey, const CodePage* code_page) {
    Decoder d;
    d.encoding = encoding;
    d.code_page = code_page;
    if (encoding == Encoding::Utf8 && starts_with(survey, kUtf8Mark, 3)) d.mark_left = 3;
    if (encoding == Encoding::Utf16Le && starts_with(survey, kUtf16LeMark, 2)) d.mark_left = 2;
    if (encoding == Encoding::Utf16Be && starts_with(survey, kUtf16BeMark, 2)) d.mark_left = 2;
    return d;
}

namespace {

// UTF-8 from `in` to `end`, written at `out`; a character cut by the end
// waits in the decoder. Returns where the output ends.
unsigned char* decode_utf8(Decoder& d, const unsigned char* in, const unsigned char* end, unsigned char* out) {
    while (in != end && !d.ended) {
        if (d.partial_size == 0) {
            // A stretch of ASCII moves as it is.
            const unsigned char* run = in;
            while (end - run >= 16 && ascii_words(run)) run += 16;
            while (end - run >= 8 && ascii_word(run)) run += 8;
            while (run != end && *run < 0x80) ++run;
            if (run != in) {
                std::size_t length = static_cast<std::size_t>(run - in);
                // The run is cut just after the first Ctrl-Z, which is kept, as put keeps it.
                if (const void* ctrl_z = std::memchr(in, kCtrlZ, length)) {
                    length = static_cast<std::size_t>(static_cast<const unsigned char*>(ctrl_z) - in) + 1;
                    d.ended = true;
                }
                // Input and output may overlap, hence memmove.
                if (out != in) std::memmove(out, in, length);
                out += length;
                in += length;
                continue;
            }
        }
        unsigned char byte = *in;
        // A two-byte character whole in the block, as most accented
        // letters are, without the cut character's bookkeeping.
        if (d.partial_size == 0 && byte >= 0xC2 && byte < 0xE0 && end - in >= 2 && (in[1] & 0xC0) == 0x80) {
            // C3 A9 gives 3 << 6 | 0x29, which is 0xE9.
            out = put(d, out, (char32_t{byte & 0x1Fu} << 6) | (in[1] & 0x3Fu));
            in += 2;
            continue;
        }
        if (d.partial_size == 0) {
            Lead lead = lead_of(byte);
            if (lead.length == 0) {
                out = put_not_a_character(d, out, byte);
                ++in;
                continue;
            }
            // From here a character whole in the block and one cut by its end take the same path,
            // byte by byte through d.partial.
            d.partial[d.partial_size++] = byte;
            ++in;
            continue;
        }
        if (!continues(byte, lead_of(d.partial[0]), d.partial_size)) {
            // Each byte of a cut character is one that is no character.
            for (unsigned i = 0; i < d.partial_size; ++i) out = put_not_a_character(d, out, d.partial[i]);
            d.partial_size = 0;
            // `in` has not moved: the byte that broke the character is read again as a possible
            // start, so E2 82 41 gives two ? and then A.
            continue;
        }
        d.partial[d.partial_size++] = byte;
        ++in;
        Lead lead = lead_of(d.partial[0]);
        if (d.partial_size == lead.length) {
            // The shift leaves the first byte's own bits, 0x0F for a length of 3. E2 82 AC goes
            // from 2 to 0x82 to 0x20AC.
            char32_t code = d.partial[0] & (0x7F >> lead.length);
            for (unsigned i = 1; i < lead.length; ++i) code = (code << 6) | (d.partial[i] & 0x3F);
            d.partial_size = 0;
            out = put(d, out, code);
        }
    }
    return out;
}

// A surrogate without its other half: a ?, shown as \uNNNN.
unsigned char* put_unpaired(Decoder& d, unsigned char* out, char16_t unit) {
    std::string shown;
    append_hex<4>(shown, unit);
    count_replaced(d, Kind::Missing, shown);
    *out = kQuestionMark;
    return out + 1;
}

// A first half waits in high_surrogate, where 0 means none, until the next unit comes, perhaps in
// the next block. If that is no second half, the waiting one becomes a ? and the unit is then
// handled for itself, so one call may write two bytes.
unsigned char* put_unit(Decoder& d, unsigned char* out, char16_t unit) {
    if (d.high_surrogate != 0) {
        char16_t high = d.high_surrogate;
        d.high_surrogate = 0;
        if (unit >= 0xDC00 && unit <= 0xDFFF) {
            char32_t above = char32_t{high} - char32_t{0xD800};
            // D83D DE00: 0x3D << 10 is 0xF400, and with 0x200 and 0x10000 that makes U+1F600.
            return put(d, out, char32_t{0x10000} + (above << 10) + (char32_t{unit} - char32_t{0xDC00}));
        }
        out = put_unpaired(d, out, high);
    }
    if (unit >= 0xD800 && unit <= 0xDBFF) {
        d.high_surrogate = unit;
        return out;
    }
    if (unit >= 0xDC00 && unit <= 0xDFFF) return put_unpaired(d, out, unit);
    return put(d, out, unit);
}

unsigned char* decode_utf16(Decoder& d, const unsigned char* in, const unsigned char* end, unsigned char* out,
                            bool big_endian) {
    while (in != end && !d.ended) {
        // Each unit is put together in d.partial, so a block of odd size leaves its last byte
        // waiting for the next one.
        d.partial[d.partial_size++] = *in++;
        if (d.partial_size < 2) continue;
        d.partial_size = 0;
        auto unit =
            static_cast<char16_t>(big_endian ? (d.partial[0] << 8) | d.partial[1] : (d.partial[1] << 8) | d.partial[0]);
        out = put_unit(d, out, unit);
    }
    return out;
}

unsigned char* decode_bytes(Decoder& d, const unsigned char* in, const unsigned char* end, unsigned char* out) {
    for (; in != end && !d.ended; ++in) {
        unsigned char byte = *in;
        char32_t code = byte;
        if (d.encoding == Encoding::CodePage && d.partial_size == 1 && d.code_page->pair_of != nullptr) {
            // The second byte of a two-byte character; where the pair is
            // none, its first byte is no character, and this one is read anew.
            d.partial_size = 0;
            const unsigned char pair[2] = {d.partial[0], byte};
            code = d.code_page->pair_of(d.code_page->number, pair);
            if (code != 0) {
                out = put(d, out, code);
                continue;
            }
            out = put_not_a_character(d, out, d.partial[0]);
            code = byte;
        }
        // Where the code page has no pair_of, a lead byte is looked up alone like any other. After
        // a failed pair this byte may itself be a lead and wait for its own second byte.
        if (d.encoding == Encoding::CodePage && d.code_page->lead[byte] && d.code_page->pair_of != nullptr) {
            d.partial[d.partial_size++] = byte;
            continue;
        }
        if (d.encoding == Encoding::CodePage && byte >= 0x80) {
            code = d.code_page->of_byte[byte];
        } else if (byte >= 0x80 && byte < 0xA0) {
            // Only 80 to 9F need the table; from A0 on, Windows-1252 has Latin-1's codes, which
            // are the bytes themselves.
            code = kWindows1252High[byte - 0x80];
        }
        // A code of 0 marks a byte that is no character, except for byte 0, which is a character
        // of its own.
        out = code == 0 && byte != 0 ? put_not_a_character(d, out, byte) : put(d, out, code);
    }
    return out;
}

}  // namespace

std::size_t decode_block(Decoder& d, const unsigned char* bytes, std::size_t size, unsigned char* out) {
    // Comes before the test for the end, so that the checksum also covers what follows a Ctrl-Z
    // and same_bytes compares whole texts.
    absorb(d.checksum, bytes, size);
    if (d.ended) return 0;
    const unsigned char* in = bytes;
    const unsigned char* const end = bytes + size;
    // A first block shorter than the mark skips what it has, and mark_left carries the rest over
    // to the next.
    std::size_t mark = d.mark_left < size ? d.mark_left : size;
    in += mark;
    d.mark_left -= static_cast<unsigned>(mark);
    unsigned char* const start = out;
    switch (d.encoding) {
    case Encoding::AsWritten: {
        const void* ctrl_z = std::memchr(bytes, kCtrlZ, size);
        std::size_t kept =
            ctrl_z == nullptr ? size : static_cast<std::size_t>(static_cast<const unsigned char*>(ctrl_z) - bytes) + 1;
        d.ended = ctrl_z != nullptr;
        if (out != bytes) std::memmove(out, bytes, kept);
        return kept;
    }
    case Encoding::Utf8: out = decode_utf8(d, in, end, out); break;
    case Encoding::Utf16Le: out = decode_utf16(d, in, end, out, false); break;
    case Encoding::Utf16Be: out = decode_utf16(d, in, end, out, true); break;
    case Encoding::Windows1252:
    case Encoding::CodePage: out = decode_bytes(d, in, end, out); break;
    }
    return static_cast<std::size_t>(out - start);
}

// Call it once after the last block, with room for three bytes: that many can be waiting of a
// four-byte UTF-8 character. After a Ctrl-Z nothing is written.
std::size_t finish_decoding(Decoder& d, unsigned char* out) {
    unsigned char* const start = out;
    if (d.ended) return 0;
    if (d.encoding == Encoding::Utf8 || d.encoding == Encoding::CodePage) {
        for (unsigned i = 0; i < d.partial_size; ++i) out = put_not_a_character(d, out, d.partial[i]);
    } else if (d.encoding == Encoding::Utf16Le || d.encoding == Encoding::Utf16Be) {
        if (d.high_surrogate != 0) out = put_unpaired(d, out, d.high_surrogate);
        d.high_surrogate = 0;
        // Half a UTF-16 unit leaves nothing in the output; this flag is its only trace, and
        // reading_said reports it.
        d.odd_last_byte = d.odd_last_byte || d.partial_size != 0;
    }
    d.partial_size = 0;
    return static_cast<std::size_t>(out - start);
}

// For bytes of the text that are not given to decode_block. Each byte must go through one of the
// two, once and in order, or same_bytes will say no.
void count_unread(Decoder& d, const unsigned char* bytes, std::size_t size) { absorb(d.checksum, bytes, size); }

bool same_bytes(const Decoder& d, const Survey& survey) {
    // Equal checksums make a difference between the passes very unlikely, not impossible.
    return d.checksum.size == survey.checksum.size && finished(d.checksum) == finished(survey.checksum);
}

namespace {

// The name of an encoding as the page and the drop targets say it.
std::string encoding_name(Encoding encoding, unsigned code_page) {
    switch (encoding) {
    case Encoding::AsWritten: return "as written";
    case Encoding::Utf8: return "UTF-8";
    case Encoding::Utf16Le:
    case Encoding::Utf16Be: return "UTF-16";
    case Encoding::Windows1252: return "Windows-1252";
    case Encoding::CodePage: return "code page " + std::to_string(code_page);
    }
    return "as written";
}

// Whether the file seemed to be UTF-8 but a byte said otherwise.
bool looked_like_utf8(const Survey& s) { return !s.valid_utf8 && s.utf8_sequences > 0; }

std::string characters(std::uint64_t count) {
    return std::to_string(count) + (count == 1 ? " character" : " characters");
}

std::string shown_list(const std::string& shown, std::uint64_t count) {
    // `count` is the full count, so the dots appear from the eleventh on, when the list has
    // stopped growing.
    return count > kShownMost ? shown + "..." : shown;
}

}  // namespace

namespace {

// Whether the file was read as the fallback though it looked like UTF-8.
bool fell_back(const Decoder& d, const Survey& survey, Encoding fallback) {
    // A text whose first byte above 127 is already wrong does not count: looked_like_utf8 wants at
    // least one whole character beyond ASCII before the bad byte.
    return d.encoding == fallback && d.encoding != Encoding::AsWritten && looked_like_utf8(survey);
}

}  // namespace

bool reading_worth_saying(const Decoder& d, const Survey& survey, Encoding fallback) {
    return d.likenesses + d.question_marks > 0 || d.odd_last_byte || fell_back(d, survey, fallback);
}

std::string reading_said(const Decoder& d, const Survey& survey, Encoding fallback, unsigned code_page) {
    std::string said;
    if (fell_back(d, survey, fallback)) {
        // first_invalid counts from 0, the message from 1.
        said = "not UTF-8 throughout (byte " + std::to_string(survey.first_invalid + 1) +
               " is no part of a character), so read as " + encoding_name(d.encoding, code_page);
    } else {
        said =
            d.encoding == Encoding::AsWritten ? "read as written" : "read as " + encoding_name(d.encoding, code_page);
    }
    if (d.odd_last_byte) said += "; its last byte was not a character";
    std::uint64_t replaced = d.likenesses + d.question_marks;
    if (replaced == 0) return said;
    said += "; " + characters(replaced) + " Mac Roman lacks " + (replaced == 1 ? "was" : "were");
    // Each kind alone has its own short ending. With both, 3 likenesses and 2 question marks read
    // "5 characters Mac Roman lacks were replaced, 3 by a likeness (...) and 2 by ? (...)".
    if (d.likenesses == 0) return said + " written as ?: " + shown_list(d.shown_question_marks, d.question_marks);
    if (d.question_marks == 0) {
        return said + " written as a likeness: " + shown_list(d.shown_likenesses, d.likenesses);
    }
    return said + " replaced, " + std::to_string(d.likenesses) + " by a likeness (" +
           shown_list(d.shown_likenesses, d.likenesses) + ") and " + std::to_string(d.question_marks) + " by ? (" +
           shown_list(d.shown_question_marks, d.question_marks) + ")";
}

#include "rtf/unicode_text.h"

#include "rtf/rtf_writer.h"
#include "textio/charsets/decoded_text.h"
#include "textio/charsets/decoder.h"
#include "textio/charsets/plain_utf8.h"
#include "textio/charsets/utf16.h"
#include "textio/translation/translation.h"
#include "textio/translation/utf8_translation.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string_view>

// Counts `code` where it is listed, and says where; kNotListed where it is
// not.
unsigned LackedCharacters::count_listed(char32_t code) {
    unsigned char slot = listed_slot_[code & 63];
    if (slot == 0) return kNotListed;
    for (unsigned i = slot - 1u; i < listed_count_; ++i) {
        if (listed_[i].code == code) {
            ++listed_[i].count;
            return i;
        }
    }
    return kNotListed;
}

// Whether `code` comes for the first time, which it is then marked as not
// doing again. Without memory for the marks, every character that the list
// has no room for is taken as one seen before.
bool LackedCharacters::first_seen(char32_t code) {
    // Made at the plane's first character a document keeps: most texts have
    // none.
    std::unique_ptr<std::uint64_t[]>& seen = seen_[code >> 16];
    if (!seen && !tried_[code >> 16]) {
        tried_[code >> 16] = true;
        seen.reset(new (std::nothrow) std::uint64_t[kPlaneWords]());
    }
    if (!seen) return listed_count_ < kListedMost;
    std::uint64_t bit = std::uint64_t{1} << (code & 63);
    std::uint64_t& word = seen[(code & 0xFFFF) >> 6];
    bool first = (word & bit) == 0;
    word |= bit;
    return first;
}

unsigned count_lacked(LackedCharacters& lacked, char32_t code, unsigned char fallback) {
    ++lacked.count_;
    unsigned listed = lacked.count_listed(code);
    if (listed != LackedCharacters::kNotListed || !lacked.first_seen(code)) return listed;
    ++lacked.distinct_;
    if (lacked.listed_count_ == kListedMost) return LackedCharacters::kNotListed;
    listed = lacked.listed_count_++;
    lacked.listed_[listed] = LackedCount{code, 1, fallback};
    unsigned char& slot = lacked.listed_slot_[code & 63];
    if (slot == 0) slot = static_cast<unsigned char>(lacked.listed_count_);
    return listed;
}

void count_lacked_again(LackedCharacters& lacked, unsigned listed) {
    ++lacked.count_;
    ++lacked.listed_[listed].count;
}

namespace {
constexpr char32_t kReplacementCharacter = 0xFFFD;
constexpr char32_t kSoftHyphen = 0x00AD;
constexpr char32_t kNonBreakingHyphen = 0x2011;
constexpr char32_t kLineSeparator = 0x2028;

// Plain characters between two that Mac Roman lacks go through the map
// here, one at a time, up to this many; a longer stretch goes to the
// translation, which takes a window at a time.
constexpr std::size_t kPlainStretchMost = 32;

char* put_text(char* at, std::string_view text) { return std::copy(text.begin(), text.end(), at); }

// A UTF-16 unit as RTF's signed 16-bit number: at most five digits, each
// put in its place from the last.
char* put_unit(char* at, char32_t unit) {
    unsigned n = unit;
    if (n >= 0x8000) {
        *at++ = '-';
        n = 0x10000 - n;
    }
    unsigned digits = n < 10 ? 1 : n < 100 ? 2 : n < 1000 ? 3 : n < 10000 ? 4 : 5;
    for (unsigned i = digits; i > 0; --i) {
        at[i - 1] = static_cast<char>('0' + n % 10);
        n /= 10;
    }
    return at + digits;
}

// Stores the bytes that `c` is written as, with one move of eight bytes
// (the buffer has room past what is written for it); returns how many, and
// counts a CR put before an LF.
std::size_t put_mapped(unsigned char* at, const CharMap& map, unsigned char c, std::size_t& line_feeds) {
    static_assert(sizeof(CharMap::Encoded) == 8, "a character is stored with one move of eight bytes");
    std::memcpy(at, &map.encoded[c], sizeof(CharMap::Encoded));
    line_feeds += map.line_feeds[c];
    return map.encoded[c].size;
}

// Writes the escape of a character Mac Roman lacks at `out`: \uN then its
// fallback, or, without one, \uN inside a group that says no fallback
// follows; a character past U+FFFF as its pair, whose high unit has no
// fallback of its own. Returns the end.
char* put_escape(char* out, LackedCharacter lacked, const CharMap& map) {
    char32_t code = lacked.code;
    unsigned char fallback = lacked.fallback;
    char32_t low = code;
    if (code > 0xFFFF) {
        out = put_text(out, "{\\uc0\\u");
        out = put_unit(out, utf16_high_of(code));
        if (fallback != kNoFallback) out = put_text(out, "}");
        low = utf16_low_of(code);
    } else if (fallback == kNoFallback) {
        out = put_text(out, "{\\uc0");
    }
    out = put_text(out, "\\u");
    out = put_unit(out, low);
    if (fallback == kNoFallback) {
        *out++ = '}';
        return out;
    }
    // The space ends the control word, so that a fallback of a digit, a
    // letter or a space is its own.
    *out++ = ' ';
    // Skipped as the fallback, a control symbol would take the character
    // after it with it: RTF writes those as hex escapes there.
    if (fallback == '{') return put_text(out, "\\'7B");
    if (fallback == '}') return put_text(out, "\\'7D");
    if (fallback == '\\') return put_text(out, "\\'5C");
    std::size_t line_feeds = 0;
    return out + put_mapped(reinterpret_cast<unsigned char*>(out), map, fallback, line_feeds);
}

// Most characters Mac Roman lacks are written and counted as they were the
// last time: where `code` was, this writes its escape at `at` again, counts
// it, and moves `at` past it. A place of the cache holds kNotACharacter
// only where nothing was written there, and so never matches it.
inline bool put_again(unsigned char*& at, char32_t code, EscapeCache& cache, LackedCharacters& counts) {
    const EscapeCache::Escape& escape = cache.escapes[code % EscapeCache::kPlaces];
    if (escape.code != code || escape.listed == EscapeCache::kNotCounted) return false;
    count_lacked_again(counts, escape.listed);
    // Copied whole: the buffer has room past what is written for it.
    std::memcpy(at, escape.bytes, EscapeCache::kLongest);
    at += escape.size;
    return true;
}

// Writes a character Mac Roman lacks that put_again did not: RTF's word for
// it, or its escape; counts it in `counts`. Returns the end.
__attribute__((noinline)) unsigned char* put_lacked(unsigned char* at, LackedCharacter lacked, const CharMap& map,
                                                    EscapeCache& cache, LackedCharacters& counts) {
    char* out = reinterpret_cast<char*>(at);
    // Bytes that are no character were counted where they were read, and
    // are written as U+FFFD.
    bool counted = lacked.code != kNotACharacter;
    char32_t code = counted ? lacked.code : kReplacementCharacter;
    EscapeCache::Escape& escape = cache.escapes[code % EscapeCache::kPlaces];
    if (code == kSoftHyphen) return reinterpret_cast<unsigned char*>(put_text(out, "\\-"));
    if (code == kNonBreakingHyphen) return reinterpret_cast<unsigned char*>(put_text(out, "\\_"));
    if (code == kLineSeparator) return reinterpret_cast<unsigned char*>(put_text(out, "\\line "));
    if (escape.code != code) {
        escape.code = code;
        escape.listed = EscapeCache::kNotCounted;
        char* end = put_escape(escape.bytes, LackedCharacter{code, lacked.fallback}, map);
        escape.size = static_cast<unsigned char>(end - escape.bytes);
    }
    if (counted) escape.listed = static_cast<unsigned char>(count_lacked(counts, code, lacked.fallback));
    // Copied whole: the buffer has room past what is written for it.
    std::memcpy(out, escape.bytes, EscapeCache::kLongest);
    return at + escape.size;
}

// The direction of a Mac Roman byte, which never runs right to left.
Direction byte_direction(unsigned char byte) {
    return kMacRomanDirections.left_to_right[byte] ? Direction::LeftToRight : Direction::Neither;
}

constexpr std::string_view kRightToLeftParagraph = "\\rtlpar\\qr\\rtlch ";

unsigned char* put_words(unsigned char* at, std::string_view words) {
    return reinterpret_cast<unsigned char*>(put_text(reinterpret_cast<char*>(at), words));
}
constexpr std::string_view kParagraphAgain = "\\pard\\ltrch ";

// What a character tells of its paragraph's direction, where nothing has
// yet; true where it begins the paragraph's right-to-left run.
bool take_direction(ParagraphDirection& paragraph, Direction direction) {
    if (paragraph != ParagraphDirection::NotYetKnown) return false;
    if (direction == Direction::LeftToRight) paragraph = ParagraphDirection::LeftToRight;
    if (direction != Direction::RightToLeft) return false;
    paragraph = ParagraphDirection::RightToLeft;
    return true;
}

// Writes a Mac Roman byte through the map, with what it tells of its
// paragraph's direction; an LF ends the paragraph. Returns the end. The
// direction is followed without a branch on the byte, as where a line
// ends and where a word first tells its direction follow no pattern a
// branch could foresee.
inline unsigned char* put_byte(unsigned char* dst, unsigned char byte, ParagraphDirection& paragraph,
                               std::size_t& line_feeds) {
    dst += put_mapped(dst, kRtfCharacters, byte, line_feeds);
    bool line_end = byte == '\n';
    if (line_end & (paragraph == ParagraphDirection::RightToLeft)) dst = put_words(dst, kParagraphAgain);
    bool tells = (paragraph == ParagraphDirection::NotYetKnown) & kMacRomanDirections.left_to_right[byte];
    paragraph = line_end ? ParagraphDirection::NotYetKnown : tells ? ParagraphDirection::LeftToRight : paragraph;
    return dst;
}

// Where a character Mac Roman lacks is the first of its paragraph to run
// right to left, the paragraph is written as one from there. Returns the
// end.
inline unsigned char* put_direction(unsigned char* dst, char32_t code, ParagraphDirection& paragraph) {
    if (paragraph == ParagraphDirection::NotYetKnown && take_direction(paragraph, direction_of(code)))
        dst = put_words(dst, kRightToLeftParagraph);
    return dst;
}

// How much of the span the map writes: up to the first character Mac Roman
// lacks, or, in a paragraph that runs right to left, up to its end. What it
// writes tells the direction of the paragraphs it holds, and each line end
// begins one that does not know it yet.
std::size_t plain_of(void* state, Span span) {
    UnicodeText& text = *static_cast<UnicodeText*>(state);
    const void* sub = std::memchr(span.bytes, kSub, span.size);
    std::size_t plain =
        sub == nullptr ? span.size : static_cast<std::size_t>(static_cast<const unsigned char*>(sub) - span.bytes);
    const unsigned char* end = span.bytes + plain;
    if (text.paragraph == ParagraphDirection::RightToLeft) {
        const void* line_end = std::memchr(span.bytes, '\n', plain);
        return line_end == nullptr ? plain
                                   : static_cast<std::size_t>(static_cast<const unsigned char*>(line_end) - span.bytes);
    }
    const unsigned char* last = end;
    while (last != span.bytes && last[-1] != '\n') --last;
    if (last != span.bytes) text.paragraph = ParagraphDirection::NotYetKnown;
    // Mac Roman has no character that runs right to left.
    for (; last != end && text.paragraph == ParagraphDirection::NotYetKnown; ++last) {
        take_direction(text.paragraph, byte_direction(*last));
    }
    return plain;
}

// Writes characters Mac Roman lacks from the span's start, and the short
// stretches of plain ones between them, while the buffer has room; stops
// before a long stretch of plain ones. Where a paragraph's first character
// of a direction runs right to left, the paragraph is written as one from
// there, and its line end ends that.
Written write_lacked(Span span, const AvailableBuffer& buffer, UnicodeText& text) {
    const CharMap& map = kRtfCharacters;
    const unsigned char* src = span.bytes;
    const unsigned char* const end = span.bytes + span.size;
    unsigned char* dst = buffer.at;
    const unsigned char* const room_end = buffer.at + buffer.bytes;
    const bool counted = buffer.chars != kUncounted;
    std::size_t line_feeds = 0;
    while (src != end && dst < room_end &&
           (!counted || static_cast<std::size_t>(dst - buffer.at) - line_feeds < buffer.chars)) {
        if (*src == kSub) {
            LackedCharacter lacked = lacked_at(src);
            dst = put_direction(dst, lacked.code, text.paragraph);
            if (!put_again(dst, lacked.code, text.cache, text.lacked))
                dst = put_lacked(dst, lacked, map, text.cache, text.lacked);
            src += kLackedBytes;
            continue;
        }
        // Up to a stretch of plain characters; a longer one goes on in the
        // translation.
        const unsigned char* stop =
            static_cast<std::size_t>(end - src) > kPlainStretchMost ? src + kPlainStretchMost : end;
        for (; src != stop && *src != kSub; ++src) dst = put_byte(dst, *src, text.paragraph, line_feeds);
        if (src == stop) break;
    }
    auto bytes = static_cast<std::size_t>(dst - buffer.at);
    return Written{bytes, counted ? bytes - line_feeds : 0, static_cast<std::size_t>(src - span.bytes)};
}

// What write_letters counts as it goes: kept apart from the text, so that
// what it writes cannot change them.
struct LetterCounts {
    ParagraphDirection paragraph;
    std::size_t line_feeds;
    std::size_t lines;
    std::size_t high_bytes;
};

// Writes a letter of two bytes that Mac Roman lacks the first time the
// document has it: makes its escape, where it was never made, and counts
// it; a soft hyphen, RTF's word, uncounted, each time.
__attribute__((noinline)) unsigned char* put_letter_first(unsigned char* at, PlainLetter letter, UnicodeText& text) {
    LackedCharacter lacked{letter.code, byte_of(letter)};
    if (letter.code == kSoftHyphen) return put_lacked(at, lacked, kRtfCharacters, text.cache, text.lacked);
    LetterEscapes::Escape& escape = text.letters.escapes[letter.code];
    if (escape.size == 0) {
        char* end = put_escape(escape.bytes, lacked, kRtfCharacters);
        escape.size = static_cast<unsigned char>(end - escape.bytes);
    }
    text.letters.listed[letter.code] =
        static_cast<unsigned char>(count_lacked(text.lacked, letter.code, lacked.fallback));
    std::memcpy(at, &escape, sizeof escape);
    return at + escape.size;
}

// Writes a letter of two bytes that Mac Roman lacks, with the paragraph's
// direction where it tells it; returns the end.
inline unsigned char* put_lacked_letter(unsigned char* at, PlainLetter letter, UnicodeText& text,
                                        ParagraphDirection& paragraph) {
    at = put_direction(at, letter.code, paragraph);
    unsigned char listed = text.letters.listed[letter.code];
    if (listed == LetterEscapes::kNotCounted) return put_letter_first(at, letter, text);
    count_lacked_again(text.lacked, listed);
    // Copied whole: the buffer has room past what is written for it.
    const LetterEscapes::Escape& escape = text.letters.escapes[letter.code];
    std::memcpy(at, &escape, sizeof escape);
    return at + escape.size;
}

// Writes a character of three bytes that Mac Roman lacks, as write_lacked
// does; returns the end.
inline unsigned char* put_lacked_character(unsigned char* at, PlainLetter letter, UnicodeText& text,
                                           ParagraphDirection& paragraph) {
    at = put_direction(at, letter.code, paragraph);
    if (put_again(at, letter.code, text.cache, text.lacked)) return at;
    return put_lacked(at, LackedCharacter{letter.code, byte_of(letter)}, kRtfCharacters, text.cache, text.lacked);
}

// Writes a plain character of UTF-8 at `dst`: one Mac Roman lacks, as
// write_lacked does; any other, ASCII or a Mac Roman letter, through the
// map, but a CR LF's CR, which goes with its LF. Returns the end.
inline unsigned char* put_plain(unsigned char* dst, unsigned char byte, PlainLetter letter, UnicodeText& text,
                                LetterCounts& counts) {
    if (letter.entry != 0) {
        counts.high_bytes += size_of(letter);
        if (is_lacked(letter) && letter.code < 0x800) return put_lacked_letter(dst, letter, text, counts.paragraph);
        if (is_lacked(letter)) return put_lacked_character(dst, letter, text, counts.paragraph);
        byte = byte_of(letter);
    } else if (byte == '\r') {
        return dst;
    }
    if (byte == '\n') ++counts.lines;
    return put_byte(dst, byte, counts.paragraph, counts.line_feeds);
}

// The character above ASCII at `at` for write_letters: a letter of two
// bytes, inline; one of three, out of line, where the letters' loop does
// not pay for it.
__attribute__((noinline)) PlainLetter three_byte_character_at(const unsigned char* at, std::size_t available) {
    return plain_three_byte_at(at, available, three_byte_letters());
}
inline PlainLetter character_at(const unsigned char* at, std::size_t available, const TwoByteLetters& letters) {
    PlainLetter letter = plain_letter_at(at, available, letters);
    if (letter.entry == 0 && (*at & 0xF0) == 0xE0) return three_byte_character_at(at, available);
    return letter;
}

// Where a run of characters that Mac Roman lacks is: the next, not yet
// written, and where what is written goes on; and the paragraph's
// direction.
struct LackedRun {
    const unsigned char* at;
    PlainLetter letter;
    unsigned char* dst;
    ParagraphDirection paragraph;
};

// Writes characters of three bytes that Mac Roman lacks from run.at on,
// while another such follows each and the buffer has room: most of a text
// in Chinese or Japanese. A function of its own, and the run goes by
// value, so that write_letters keeps its own values in registers.
__attribute__((noinline)) LackedRun write_three_byte_run(LackedRun run, const unsigned char* end,
                                                         const unsigned char* room_end, UnicodeText& text) {
    const ThreeByteLetters& three = three_byte_letters();
    while (end - run.at >= 6 && run.dst < room_end) {
        PlainLetter after = plain_three_byte_at(run.at + 3, 3, three);
        if (!is_lacked(after)) break;
        run.dst = put_lacked_character(run.dst, run.letter, text, run.paragraph);
        run.at += 3;
        run.letter = after;
    }
    return run;
}

// Writes UTF-8 as it was read from the span's start, where that is a
// character Mac Roman lacks, while it is plain text (plain_utf8.h): such
// characters, and what stands between them, ASCII and Mac Roman's letters.
// A character is written once the one after it is known not to join it.
// Stops before what the decoder must read, with the character before it;
// before a Ctrl-Z and a CR alone; before a stretch of ASCII longer than
// kPlainStretchMost, which the translation takes faster; and where the
// buffer is full. The source is told what was taken.
template <bool kCounted>
Written write_letters(Span span, const AvailableBuffer& buffer, UnicodeText& text) {
    const TwoByteLetters& letters = two_byte_letters();
    const unsigned char* const end = span.bytes + span.size;
    unsigned char* dst = buffer.at;
    unsigned char* const room_end = buffer.at + buffer.bytes;
    LetterCounts counts{text.paragraph, 0, 0, 0};
    // The character at `at`, not yet written; where ASCII began before it.
    const unsigned char* at = span.bytes;
    PlainLetter letter = character_at(at, span.size, letters);
    if (!is_lacked(letter)) return Written{0, 0, 0};
    const unsigned char* ascii_from = at;
    for (;;) {
        // Most of a text in Cyrillic or Greek: letters Mac Roman lacks, each
        // that another follows, or a space and then another.
        if (!kCounted && is_lacked(letter) && letter.code < 0x800) {
            while (end - at >= 5 && dst < room_end) {
                // The space is taken without a branch, as words end where
                // no branch could foresee.
                std::size_t space = at[2] == ' ' ? 1 : 0;
                PlainLetter after = plain_letter_at(at + 2 + space, 2, letters);
                if (!is_lacked(after)) break;
                dst = put_lacked_letter(dst, letter, text, counts.paragraph);
                counts.high_bytes += 2;
                dst += space * put_mapped(dst, kRtfCharacters, ' ', counts.line_feeds);
                at += 2 + space;
                letter = after;
            }
        } else if (!kCounted && is_lacked(letter)) {
            LackedRun run = write_three_byte_run(LackedRun{at, letter, dst, counts.paragraph}, end, room_end, text);
            counts.high_bytes += static_cast<std::size_t>(run.at - at);
            at = run.at;
            letter = run.letter;
            dst = run.dst;
            counts.paragraph = run.paragraph;
        }
        const unsigned char* next = at + (letter.entry != 0 ? size_of(letter) : 1);
        if (letter.entry != 0) ascii_from = next;
        PlainLetter after{0, 0};
        bool goes_on = next != end;
        if (goes_on && *next >= 0x80) {
            after = character_at(next, static_cast<std::size_t>(end - next), letters);
            if (after.entry == 0) break;
        } else if (goes_on && (*next == kSub || (*next == '\r' && next[1] != '\n') ||
                               static_cast<std::size_t>(next - ascii_from) >= kPlainStretchMost)) {
            goes_on = false;
        }
        if (dst >= room_end ||
            (kCounted && static_cast<std::size_t>(dst - buffer.at) - counts.line_feeds >= buffer.chars))
            break;
        dst = put_plain(dst, *at, letter, text, counts);
        at = next;
        if (!goes_on) break;
        letter = after;
    }
    text.paragraph = counts.paragraph;
    auto consumed = static_cast<std::size_t>(at - span.bytes);
    if (consumed > 0) pass_as_read(*text.source, PlainText{consumed, counts.lines, counts.high_bytes});
    auto bytes = static_cast<std::size_t>(dst - buffer.at);
    return Written{bytes, kCounted ? bytes - counts.line_feeds : 0, consumed};
}

// Where the paragraph being written stands after plain UTF-8, bytes[0,
// size): a line end begins one that does not know its direction yet, and
// what follows the last may tell it.
void follow_direction(ParagraphDirection& paragraph, const unsigned char* bytes, std::size_t size) {
    const unsigned char* const end = bytes + size;
    const unsigned char* at = end;
    while (at != bytes && at[-1] != '\n') --at;
    if (at != bytes) paragraph = ParagraphDirection::NotYetKnown;
    while (at != end && paragraph == ParagraphDirection::NotYetKnown) {
        PlainLetter letter =
            plain_character_at(at, static_cast<std::size_t>(end - at), two_byte_letters(), three_byte_letters());
        take_direction(paragraph, byte_direction(letter.entry != 0 ? byte_of(letter) : *at));
        at += letter.entry != 0 ? size_of(letter) : 1;
    }
}

// Where plain UTF-8 ends for the translation in a paragraph that runs
// right to left: before its line end, CR LF or LF, which ends the
// paragraph with more than the map writes. No CR that ends what is taken
// waits on the byte after it.
std::size_t before_right_to_left_end(Span span, const unsigned char** line_end) {
    *line_end = static_cast<const unsigned char*>(std::memchr(span.bytes, '\n', span.size));
    if (*line_end == nullptr) return span.size;
    auto size = static_cast<std::size_t>(*line_end - span.bytes);
    return size > 0 && span.bytes[size - 1] == '\r' ? size - 1 : size;
}

// Writes UTF-8 as it was read from the span's start while it is ASCII and
// Mac Roman's characters, in one pass of the translation. In a paragraph
// that runs right to left, that goes up to its line end, which is written
// here too, where the limits leave room for it. The source is told what
// was taken.
Written write_plain(Span span, const AvailableBuffer& buffer, UnicodeText& text) {
    const unsigned char* line_end = nullptr;
    std::size_t size =
        text.paragraph == ParagraphDirection::RightToLeft ? before_right_to_left_end(span, &line_end) : span.size;
    Utf8Translated done = translate_utf8(span.bytes, size, buffer.at, buffer.bytes, buffer.chars, kRtfCharacters,
                                         two_byte_letters(), three_byte_letters());
    const bool counted = buffer.chars != kUncounted;
    if (line_end != nullptr && done.consumed == size && done.bytes < buffer.bytes &&
        (!counted || done.bytes - done.line_feeds < buffer.chars)) {
        // The paragraph ends, and the next does not know its direction.
        unsigned char* end = put_byte(buffer.at + done.bytes, '\n', text.paragraph, done.line_feeds);
        done.bytes = static_cast<std::size_t>(end - buffer.at);
        done.consumed = static_cast<std::size_t>(line_end + 1 - span.bytes);
    } else {
        follow_direction(text.paragraph, span.bytes, done.consumed);
    }
    if (done.consumed == 0) return Written{0, 0, 0};
    pass_as_read(*text.source, PlainText{done.consumed, done.line_feeds, done.high_bytes});
    return Written{done.bytes, counted ? done.bytes - done.line_feeds : 0, done.consumed};
}

// A text handed out as read: its characters that Mac Roman lacks, and what
// lies between them, written by write_letters; ASCII and Mac Roman's
// characters by write_plain; the rest a stretch of decoded text at a time,
// each written as decoded blocks are, and its bytes taken once it is all
// written.
Written write_as_read(Span span, const AvailableBuffer& buffer, UnicodeText& text) {
    if (!text.in_stretch) {
        if (!text_goes_on(*text.source)) return Written{0, 0, span.size};
        Written written = buffer.chars == kUncounted ? write_letters<false>(span, buffer, text)
                                                     : write_letters<true>(span, buffer, text);
        if (written.consumed > 0) return written;
        written = write_plain(span, buffer, text);
        if (written.consumed > 0) return written;
        text.stretch = decode_next(*text.source, span.bytes, span.size);
        text.stretch_written = 0;
        text.in_stretch = true;
    }
    Span rest{text.stretch.text + text.stretch_written, text.stretch.size - text.stretch_written};
    Written done{0, 0, 0};
    std::size_t plain = rest.size == 0 ? 0 : plain_of(&text, rest);
    if (plain > 0) {
        Translated mapped = translate(rest.bytes, plain, buffer.at, buffer.bytes, buffer.chars, kRtfCharacters);
        done = Written{mapped.bytes, mapped.chars, mapped.consumed};
    } else if (rest.size > 0) {
        done = write_lacked(rest, buffer, text);
    }
    text.stretch_written += done.consumed;
    done.consumed = 0;
    if (text.stretch_written == text.stretch.size) {
        text.in_stretch = false;
        done.consumed = text.stretch.consumed;
    }
    return done;
}

std::size_t plain_of_any(void* state, Span span) {
    UnicodeText& text = *static_cast<UnicodeText*>(state);
    return hands_out_as_read(*text.source) ? 0 : plain_of(state, span);
}

Written write_of_any(void* state, Span span, const AvailableBuffer& buffer) {
    UnicodeText& text = *static_cast<UnicodeText*>(state);
    return hands_out_as_read(*text.source) ? write_as_read(span, buffer, text) : write_lacked(span, buffer, text);
}

}  // namespace

void start_counting(LackedCharacters& lacked) {
    // Marks are only made where a character was lacked.
    if (lacked.count_ > 0) {
        for (std::unique_ptr<std::uint64_t[]>& seen : lacked.seen_) {
            if (seen) std::memset(seen.get(), 0, LackedCharacters::kPlaneWords * sizeof(std::uint64_t));
        }
    }
    lacked.count_ = lacked.distinct_ = 0;
    lacked.listed_count_ = 0;
    std::memset(lacked.listed_slot_, 0, sizeof lacked.listed_slot_);
}

std::uint64_t lacked_count(const LackedCharacters& lacked) { return lacked.count_; }
std::uint64_t lacked_distinct(const LackedCharacters& lacked) { return lacked.distinct_; }

unsigned lacked_listed(const LackedCharacters& lacked, const LackedCount** listed) {
    *listed = lacked.listed_;
    return lacked.listed_count_;
}

void start_unicode_text(UnicodeText& text, DecodingSource& source) {
    text.source = &source;
    text.in_stretch = false;
    start_counting(text.lacked);
    text.paragraph = ParagraphDirection::NotYetKnown;
    for (EscapeCache::Escape& escape : text.cache.escapes) {
        escape.code = kNotACharacter;
        escape.listed = EscapeCache::kNotCounted;
    }
    std::memset(text.letters.listed, LetterEscapes::kNotCounted, sizeof text.letters.listed);
}

CopyHook unicode_text_hook(UnicodeText& text) { return CopyHook{&plain_of_any, &write_of_any, &text}; }

#include "textio/charsets/decoder.h"

#include "textio/charsets/unicode_tables.h"
#include "textio/charsets/utf16.h"
#include "textio/charsets/utf8.h"
#include "textio/translation/byte_chunks.h"

#include <cstring>

namespace {

constexpr unsigned char kCR = 0x0D;
constexpr unsigned char kLF = 0x0A;
constexpr char32_t kCtrlZ = 0x1A;
constexpr char32_t kReplacement = 0xFFFD;
constexpr char32_t kParagraphSeparator = 0x2029;
constexpr char32_t kCodePoints = 0x110000;

// A code point's entry in the letters table.
constexpr std::uint16_t letter_of(char32_t code) { return kLetters[kLetterBlockOf[code >> 7]][code & 127]; }
constexpr unsigned char letter_byte(std::uint16_t entry) { return static_cast<unsigned char>(entry & 0xFF); }
constexpr bool in_mac_roman(std::uint16_t entry) { return ((entry >> 8) & 3) == 0; }
constexpr bool without_fallback(std::uint16_t entry) { return ((entry >> 8) & 3) == 2; }
constexpr bool starts_anew(std::uint16_t entry) { return (entry & 0x400) != 0; }

// What the plain part of UTF-8 (plain_utf8.h) says of a character, as the
// decoder would write it, from its entry in the letters table: its entry
// in TwoByteLetters.
constexpr std::uint16_t plain_entry(std::uint16_t entry) {
    if (!starts_anew(entry)) return 0;
    if (in_mac_roman(entry)) return TwoByteLetters::kPlain | letter_byte(entry);
    return TwoByteLetters::kLacked | (without_fallback(entry) ? kNoFallback : letter_byte(entry));
}

constexpr TwoByteLetters make_two_byte_letters() {
    TwoByteLetters letters{};
    for (char32_t code = 0x80; code < 0x800; ++code) letters.of[code] = plain_entry(letter_of(code));
    for (unsigned first = 0; first < 0x80; ++first) {
        if (first == kCR || first == kCtrlZ) continue;
        for (auto& byte : letters.mac_roman_of[first]) byte = static_cast<unsigned char>(first);
    }
    for (unsigned first = 0xC0; first < 0xE0; ++first) {
        for (unsigned low = 0; low < 0x40; ++low) {
            std::uint16_t entry = letters.of[((first & 0x1Fu) << 6) | low];
            if ((entry & TwoByteLetters::kPlain) != 0) letters.mac_roman_of[first][low] = letter_byte(entry);
        }
    }
    return letters;
}
constexpr TwoByteLetters kTwoByteLetters = make_two_byte_letters();

// Every block of the letters table as TwoByteLetters has its entries.
constexpr std::size_t kLetterBlocks = sizeof kLetters / sizeof kLetters[0];
struct PlainBlocks {
    std::uint16_t of[kLetterBlocks][128];
};
constexpr PlainBlocks make_plain_blocks() {
    PlainBlocks blocks{};
    for (std::size_t block = 0; block < kLetterBlocks; ++block) {
        for (std::size_t at = 0; at < 128; ++at) blocks.of[block][at] = plain_entry(kLetters[block][at]);
    }
    return blocks;
}
constexpr PlainBlocks kPlainBlocks = make_plain_blocks();

// Where the first byte at or after `from` that is above 127, a CR or a
// Ctrl-Z is, before `end`: ASCII that goes out as it came.
const unsigned char* plain_ascii_end(const unsigned char* from, const unsigned char* end) {
    const Chunk cr = Chunk{} + kCR;
    const Chunk ctrl_z = Chunk{} + static_cast<unsigned char>(kCtrlZ);
    const Chunk high = Chunk{} + 0x7F;
    while (end - from >= static_cast<std::ptrdiff_t>(kChunkSize)) {
        Chunk chunk = load_chunk(from);
        unsigned stops = movemask((chunk > high) | (chunk == cr) | (chunk == ctrl_z));
        if (stops != 0) return from + __builtin_ctz(stops);
        from += kChunkSize;
    }
    while (from != end && *from < 0x80 && *from != kCR && *from != kCtrlZ) ++from;
    return from;
}

// How many of bytes[0, size) a test passes, a chunk at a time: each lane
// of a tally counts the passes in it, for up to 255 chunks, then the lanes
// are summed.
template <typename ChunkTest, typename ByteTest>
std::uint64_t count_passing(const unsigned char* bytes, std::size_t size, ChunkTest chunk_test, ByteTest byte_test) {
    std::uint64_t count = 0;
    std::size_t at = 0;
    while (size - at >= kChunkSize) {
        Chunk tally{};
        for (unsigned n = 0; n < 255 && size - at >= kChunkSize; ++n, at += kChunkSize) {
            // A lane that passes is all ones: taking it away adds one.
            tally -= reinterpret_cast<Chunk>(chunk_test(load_chunk(bytes + at)));
        }
        count += lane_sum(tally);
    }
    for (; at < size; ++at) count += byte_test(bytes[at]) ? 1 : 0;
    return count;
}

std::uint64_t count_line_feeds(const unsigned char* bytes, std::size_t size) {
    const Chunk lf = Chunk{} + kLF;
    return count_passing(
        bytes, size, [&](Chunk chunk) { return chunk == lf; }, [](unsigned char byte) { return byte == kLF; });
}

std::uint64_t count_high_bytes(const unsigned char* bytes, std::size_t size) {
    const Chunk high = Chunk{} + 0x7F;
    return count_passing(
        bytes, size, [&](Chunk chunk) { return chunk > high; }, [](unsigned char byte) { return byte > 0x7F; });
}

// Whether the eight bytes at `bytes` are all ASCII.
bool ascii_word(const unsigned char* bytes) {
    std::uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    return (word & 0x8080808080808080u) == 0;
}

// Zero bytes at every other place through most of a block: UTF-16 of
// mostly ASCII letters, without a mark; the place says the byte order.
bool zero_bytes_say_utf16(const unsigned char* bytes, std::size_t size, bool* big_endian) {
    std::size_t units = size / 2;
    if (units == 0) return false;
    std::size_t zeros[2] = {0, 0};
    for (std::size_t i = 0; i < 2 * units; ++i) zeros[i & 1] += bytes[i] == 0 ? 1 : 0;
    for (std::size_t at = 0; at < 2; ++at) {
        if (2 * zeros[at] > units && 10 * zeros[1 - at] < units) {
            *big_endian = at == 0;
            return true;
        }
    }
    return false;
}

}  // namespace

// One call of decode_text: where it reads and writes, the last point it may
// stop at, and what it keeps pending. A character that normalization begins afresh
// before is written at once and kept pending, since a mark after it may yet join
// it; marks gather in a segment with it until the next such character.
struct Decoder::Pass {
    const unsigned char* start = nullptr;
    const unsigned char* in = nullptr;
    const unsigned char* end = nullptr;
    bool last = false;
    unsigned char* out_start = nullptr;
    unsigned char* out = nullptr;
    unsigned char* out_limit = nullptr;
    // Where the pending character (or the segment) begins: everything before
    // it is final, and a call that stops goes back to here.
    const unsigned char* safe_in = nullptr;
    unsigned char* safe_out = nullptr;
    bool pending = false;
    char32_t pending_code = 0;
    std::uint16_t pending_entry = 0;
    // The bytes a pending U+FFFD stands for; 0 for a character of the text.
    std::uint64_t pending_broken = 0;
    // The bytes a pending character was read from in the fallback, as a
    // stray in UTF-8; and those of the segment's.
    std::uint64_t pending_stray = 0;
    std::uint64_t segment_stray = 0;
    bool in_segment = false;
    // Written before it is read: a call that meets no mark never clears it.
    char32_t segment[kSegmentMost];
    std::size_t segment_size = 0;
    // Where in this call's text the first stray, the first U+FFFD and the
    // Ctrl-Z that ended the text were written, or -1: their lines are
    // counted from there.
    std::ptrdiff_t stray_out = -1;
    std::ptrdiff_t broken_out = -1;
    std::ptrdiff_t ctrl_z_out = -1;
};

struct Decoder::ByteCharacter {
    char32_t code;     // 0 where the byte, or pair, is none
    std::size_t size;  // 0 where a pair waits for its second byte
};

void start_decoding(Decoder& d, Reading reading, Encoding fallback, const CodePage* code_page) {
    d.reading_ = reading;
    d.fallback_ = fallback;
    d.code_page_ = code_page;
    d.state_ = DecoderState::Decoding;
    d.offset_ = 0;
    d.mark_left_ = 0;
    d.beyond_ascii_ = false;
    d.lines_ = 0;
    d.high_bytes_ = 0;
    d.stray_found_ = false;
    d.outcome_ = ReadingOutcome{};
    d.tentative_ = reading == Reading::AsSaved;
    d.outcome_.encoding = reading == Reading::Windows1252 ? Encoding::Windows1252 : Encoding::Utf8;
    d.outcome_.found = reading == Reading::AsSaved ? Found::Utf8Throughout : Found::Asked;
}

void choose_encoding(Decoder& d, const unsigned char* first, std::size_t size) {
    auto starts_with = [first, size](const char* mark, std::size_t length) {
        return size >= length && std::memcmp(first, mark, length) == 0;
    };
    if (d.reading_ == Reading::Windows1252) return;
    if (starts_with("\xEF\xBB\xBF", 3)) {
        d.mark_left_ = 3;
        d.tentative_ = false;
        if (d.reading_ == Reading::AsSaved) d.outcome_.found = Found::Mark;
        return;
    }
    if (d.reading_ != Reading::AsSaved) return;
    bool big_endian = false;
    if (starts_with("\xFF\xFE", 2) || starts_with("\xFE\xFF", 2)) {
        big_endian = first[0] == 0xFE;
        d.mark_left_ = 2;
        d.outcome_.found = Found::Mark;
    } else if (zero_bytes_say_utf16(first, size, &big_endian)) {
        d.outcome_.found = Found::ZeroBytes;
    } else {
        return;
    }
    d.tentative_ = false;
    d.outcome_.encoding = big_endian ? Encoding::Utf16Be : Encoding::Utf16Le;
}

void decode_again_in_fallback(Decoder& d) {
    std::uint64_t at = d.outcome_.contradicted_at;
    std::uint64_t line = d.outcome_.contradicted_line;
    start_decoding(d, d.reading_, d.fallback_, d.code_page_);
    d.tentative_ = false;
    d.outcome_.encoding = d.fallback_;
    d.outcome_.found = Found::Contradicted;
    d.outcome_.contradicted_at = at;
    d.outcome_.contradicted_line = line;
}

const TwoByteLetters& two_byte_letters() { return kTwoByteLetters; }

const ThreeByteLetters& three_byte_letters() {
    static constexpr ThreeByteLetters kThreeByteLetters{kLetterBlockOf, kPlainBlocks.of};
    return kThreeByteLetters;
}

void pass_plain(Decoder& d, const PlainText& plain) {
    d.offset_ += plain.consumed;
    d.lines_ += plain.lines;
    if (plain.high_bytes == 0) return;
    d.beyond_ascii_ = d.outcome_.beyond_ascii = true;
    if (d.tentative_) d.high_bytes_ += plain.high_bytes;
}

void end_decoding(Decoder& d) {
    if (d.state_ == DecoderState::Decoding) d.decide_strays();
}

DecoderState decoder_state(const Decoder& d) { return d.state_; }
bool may_be_contradicted(const Decoder& d) { return d.tentative_ && d.state_ == DecoderState::Decoding; }
const ReadingOutcome& reading_outcome(const Decoder& d) { return d.outcome_; }

namespace {

// Writes a character at `out`: its Mac Roman byte, or the five bytes of one
// that Mac Roman lacks.
void put(unsigned char*& out, char32_t code, std::uint16_t entry) {
    if (in_mac_roman(entry)) {
        *out++ = letter_byte(entry);
        return;
    }
    store_lacked(out, LackedCharacter{code, without_fallback(entry) ? kNoFallback : letter_byte(entry)});
    out += kLackedBytes;
}

}  // namespace

// The pending character is final: bytes it stands for are counted.
void Decoder::commit_pending(Pass& p) {
    if (!p.pending) return;
    p.pending = false;
    outcome_.stray_bytes += p.pending_stray;
    if (p.pending_broken == 0) return;
    if (outcome_.broken_bytes == 0) {
        outcome_.first_broken = offset_ + static_cast<std::uint64_t>(p.safe_in - p.start);
        p.broken_out = p.safe_out - p.out_start;
    }
    outcome_.broken_bytes += p.pending_broken;
}

// Writes the segment's composition.
void Decoder::flush_segment(Pass& p) {
    char32_t composed[kComposedMost];
    std::size_t count = compose_segment(p.segment, p.segment_size, composed);
    for (std::size_t i = 0; i < count; ++i) put(p.out, composed[i], letter_of(composed[i]));
    outcome_.stray_bytes += p.segment_stray;
    p.in_segment = false;
    p.segment_size = 0;
    p.segment_stray = 0;
}

// Everything before `at` is final.
void Decoder::finish_pending(Pass& p) {
    if (p.in_segment) {
        flush_segment(p);
    } else {
        commit_pending(p);
    }
}

// Takes one decoded character, which begins at `at`; `broken` is the number
// of bytes that are no character where it stands for them, 0 for a
// character of the text; `stray`, those of a stray in UTF-8.
void Decoder::take(Pass& p, char32_t code, const unsigned char* at, std::uint64_t broken, Stray stray) {
    if (code == kParagraphSeparator) code = kLF;
    std::uint16_t entry = letter_of(code);
    if (starts_anew(entry)) {
        finish_pending(p);
        p.safe_in = at;
        p.safe_out = p.out;
        put(p.out, broken != 0 ? kNotACharacter : code, entry);
        p.pending = true;
        p.pending_code = code;
        p.pending_entry = entry;
        p.pending_broken = broken;
        p.pending_stray = stray.bytes;
        return;
    }
    p.segment_stray += stray.bytes;
    if (!p.in_segment) {
        p.in_segment = true;
        p.segment_size = 0;
        if (p.pending && p.pending_broken == 0) {
            // The pending character begins the segment.
            p.out = p.safe_out;
            p.segment[p.segment_size++] = p.pending_code;
            p.segment_stray += p.pending_stray;
            p.pending = false;
        } else {
            // A U+FFFD joins nothing: a mark after it begins a segment alone.
            commit_pending(p);
            p.safe_in = at;
            p.safe_out = p.out;
        }
    } else if (p.segment_size == kSegmentMost) {
        // A run of marks longer than a segment: what came so far is composed
        // alone, and the rest goes on from here.
        flush_segment(p);
        p.in_segment = true;
        p.safe_in = at;
        p.safe_out = p.out;
    }
    p.segment[p.segment_size++] = code;
}

// A Ctrl-Z at `at` ends the text.
void Decoder::end_text(Pass& p, const unsigned char* at) {
    finish_pending(p);
    state_ = DecoderState::Ended;
    outcome_.ctrl_z = true;
    outcome_.ctrl_z_at = offset_ + static_cast<std::uint64_t>(at - p.start);
    p.ctrl_z_out = p.out - p.out_start;
}

// ASCII as it is, up to a CR, a Ctrl-Z or a byte above 127; or the CR or
// the Ctrl-Z there. False where it must stop.
bool Decoder::ascii_run(Pass& p) {
    auto room = static_cast<std::size_t>(p.out_limit - p.out);
    const unsigned char* limit = static_cast<std::size_t>(p.end - p.in) > room ? p.in + room : p.end;
    const unsigned char* run_end = plain_ascii_end(p.in, limit);
    if (run_end != p.in) {
        finish_pending(p);
        auto size = static_cast<std::size_t>(run_end - p.in);
        std::memcpy(p.out, p.in, size);
        p.out += size;
        p.safe_in = run_end - 1;
        p.safe_out = p.out - 1;
        p.pending = true;
        p.pending_code = run_end[-1];
        p.pending_entry = letter_of(p.pending_code);
        p.pending_broken = 0;
        p.pending_stray = 0;
        p.in = run_end;
        return true;
    }
    if (*p.in == kCtrlZ) {
        end_text(p, p.in);
        p.in += 1;
        return false;
    }
    // A CR: with an LF after it, or alone, one line end.
    if (p.end - p.in < 2 && !p.last) return false;
    bool pair = p.end - p.in >= 2 && p.in[1] == kLF;
    take(p, kLF, p.in, 0);
    p.in += pair ? 2 : 1;
    return true;
}

// Bytes that are no character: a U+FFFD for them; or, in UTF-8 that a byte
// may still contradict, a stray, the fallback's character of its first
// byte (or pair), which the text's end judges (decide_strays).
bool Decoder::broken_utf8(Pass& p, unsigned size) {
    beyond_ascii_ = true;
    if (!tentative_) {
        take(p, kReplacement, p.in, size);
        p.in += size;
        return true;
    }
    ByteCharacter stray = byte_character(p, fallback_);
    if (stray.size == 0) return false;
    if (!stray_found_) {
        stray_found_ = true;
        outcome_.contradicted_at = offset_ + static_cast<std::uint64_t>(p.in - p.start);
    }
    bool first = p.stray_out < 0 && outcome_.contradicted_at == offset_ + static_cast<std::uint64_t>(p.in - p.start);
    // A byte the fallback has no character for is no character at all.
    if (stray.code == 0) {
        take(p, kReplacement, p.in, stray.size);
    } else {
        take(p, stray.code, p.in, 0, Stray{stray.size});
    }
    if (first) p.stray_out = (p.pending ? p.safe_out : p.out) - p.out_start;
    p.in += stray.size;
    return true;
}

// ASCII, CR LF, and characters of two or three bytes that normalization
// begins afresh before, as most text is: a chunk at a time, without a
// segment's bookkeeping, which only the last character taken needs. Stops
// before anything else: a lone CR, a Ctrl-Z, a mark, a character of four
// bytes, a byte that is no character.
void Decoder::fast_run(Pass& p) {
    // One signed comparison stops at every byte above 127 and every control;
    // a control other than CR and Ctrl-Z is then taken as it is.
    typedef signed char Signed __attribute__((vector_size(kChunkSize)));
    const Signed space = Signed{} + ' ';
    const unsigned char* in = p.in;
    unsigned char* out = p.out;
    const unsigned char* last_in = nullptr;
    unsigned char* last_out = nullptr;
    const auto chunk_size = static_cast<std::ptrdiff_t>(kChunkSize);
    while (p.end - in >= chunk_size && p.out_limit - out >= chunk_size) {
        Chunk chunk = load_chunk(in);
        unsigned stops = movemask(reinterpret_cast<Signed>(chunk) < space);
        // The chunk is stored whole: the bytes before the first stop are
        // right, and what follows is written over.
        std::memcpy(out, &chunk, kChunkSize);
        if (stops == 0) {
            last_in = in + kChunkSize - 1;
            last_out = out + kChunkSize - 1;
            in += kChunkSize;
            out += kChunkSize;
            continue;
        }
        auto plain = static_cast<unsigned>(__builtin_ctz(stops));
        if (plain > 0) {
            last_in = in + plain - 1;
            last_out = out + plain - 1;
        }
        in += plain;
        out += plain;
        unsigned char byte = in[0];
        // A stop in the chunk's last byte has no byte after it here.
        if (p.end - in < 2) break;
        if (byte < 0x80) {
            if (byte == kCtrlZ || (byte == kCR && in[1] != kLF)) break;
            // CR LF is one LF; any other control is itself.
            last_in = in;
            last_out = out;
            *out++ = byte == kCR ? kLF : byte;
            in += byte == kCR ? 2 : 1;
            continue;
        }
        // A letter of two bytes that Mac Roman has, as in most European text.
        if (byte >= 0xC2 && byte < 0xE0 && (in[1] & 0xC0) == 0x80) {
            char32_t code = (char32_t{byte & 0x1Fu} << 6) | (in[1] & 0x3Fu);
            std::uint16_t entry = letter_of(code);
            if (in_mac_roman(entry) && starts_anew(entry)) {
                beyond_ascii_ = true;
                last_in = in;
                last_out = out;
                *out++ = letter_byte(entry);
                in += 2;
                continue;
            }
        }
        // Characters beyond ASCII, one after another, as most of a text in
        // another script is, without a chunk each; the spaces and the
        // punctuation between its words too, until a stretch of ASCII.
        bool stopped = false;
        do {
            if (*in < 0x80) {
                if (*in < ' ' || (p.end - in >= 8 && ascii_word(in))) break;
                last_in = in;
                last_out = out;
                *out++ = *in++;
                continue;
            }
            Utf8Lead lead = kUtf8Leads.of[*in];
            if (lead.length < 2 || lead.length > 3 || p.end - in < static_cast<std::ptrdiff_t>(lead.length) ||
                !utf8_continues(in[1], lead, 1) || (lead.length == 3 && !utf8_continues(in[2], lead, 2))) {
                stopped = true;
                break;
            }
            char32_t code = utf8_code(in, lead.length);
            if (code == kParagraphSeparator) code = kLF;
            std::uint16_t entry = letter_of(code);
            if (!starts_anew(entry)) {
                stopped = true;
                break;
            }
            beyond_ascii_ = true;
            last_in = in;
            last_out = out;
            put(out, code, entry);
            in += lead.length;
        } while (in != p.end && p.out_limit - out >= chunk_size);
        if (stopped) break;
    }
    if (in == p.in) return;
    commit_pending(p);
    p.in = in;
    p.out = out;
    p.safe_in = last_in;
    p.safe_out = last_out;
    p.pending = true;
    if (*last_in < 0x80) {
        p.pending_code = *last_in == kCR ? kLF : *last_in;
    } else {
        p.pending_code = utf8_code(last_in, utf8_lead(*last_in).length);
        if (p.pending_code == kParagraphSeparator) p.pending_code = kLF;
    }
    p.pending_entry = letter_of(p.pending_code);
    p.pending_broken = 0;
    p.pending_stray = 0;
}

bool Decoder::utf8_step(Pass& p) {
    if (!p.in_segment) {
        fast_run(p);
        if (p.in == p.end || p.out >= p.out_limit) return true;
    }
    unsigned char byte = *p.in;
    if (byte < 0x80) return ascii_run(p);
    Utf8Lead lead = utf8_lead(byte);
    auto available = static_cast<std::size_t>(p.end - p.in);
    unsigned seen = 1;
    while (seen < lead.length && seen < available && utf8_continues(p.in[seen], lead, seen)) ++seen;
    if (lead.length != 0 && seen == lead.length) {
        beyond_ascii_ = true;
        take(p, utf8_code(p.in, lead.length), p.in, 0);
        p.in += lead.length;
        return true;
    }
    // A character cut by the end of the block waits for the rest. Cut by
    // the end of a text that was UTF-8 so far, it is bytes that are no
    // character, as where a download was cut short: no reason to read the
    // text otherwise. After a stray it is one more.
    bool cut = lead.length != 0 && seen == available;
    if (cut && !p.last) return false;
    if (cut && tentative_ && beyond_ascii_ && !stray_found_) {
        take(p, kReplacement, p.in, seen);
        p.in += seen;
        return true;
    }
    return broken_utf8(p, seen);
}

bool Decoder::utf16_step(Pass& p, bool big_endian) {
    auto unit_at = [big_endian](const unsigned char* at) {
        return static_cast<char32_t>(big_endian ? (at[0] << 8) | at[1] : (at[1] << 8) | at[0]);
    };
    auto available = static_cast<std::size_t>(p.end - p.in);
    if (available < 2) {
        // An odd last byte.
        if (!p.last) return false;
        take(p, kReplacement, p.in, 1);
        p.in += 1;
        return true;
    }
    char32_t unit = unit_at(p.in);
    if (unit == kCtrlZ) {
        end_text(p, p.in);
        p.in += 2;
        return false;
    }
    if (unit == kCR) {
        if (available < 4 && !p.last) return false;
        bool pair = available >= 4 && unit_at(p.in + 2) == kLF;
        take(p, kLF, p.in, 0);
        p.in += pair ? 4 : 2;
        return true;
    }
    if (unit >= 0x80) beyond_ascii_ = true;
    if (utf16_high_surrogate(unit)) {
        if (available < 4 && !p.last) return false;
        char32_t low = available >= 4 ? unit_at(p.in + 2) : 0;
        if (utf16_low_surrogate(low)) {
            take(p, utf16_pair_code(unit, low), p.in, 0);
            p.in += 4;
            return true;
        }
    }
    if (utf16_surrogate(unit)) {
        take(p, kReplacement, p.in, 2);
    } else {
        take(p, unit, p.in, 0);
    }
    p.in += 2;
    return true;
}

// The character of Windows-1252, or of the system's code page, at a byte
// above 127.
Decoder::ByteCharacter Decoder::byte_character(const Pass& p, Encoding encoding) const {
    unsigned char byte = *p.in;
    if (encoding != Encoding::CodePage)
        return ByteCharacter{byte < 0xA0 ? char32_t{kWindows1252High[byte - 0x80]} : char32_t{byte}, 1};
    const CodePage& page = *code_page_;
    if (page.pair_of == nullptr || !page.lead[byte]) return ByteCharacter{page.of_byte[byte], 1};
    if (p.end - p.in < 2 && !p.last) return ByteCharacter{0, 0};
    // A lead byte with no byte after it that could go on it is no
    // character; a pair the page does not define is one.
    if (p.end - p.in >= 2 && p.in[1] >= kLeastTrailByte) return ByteCharacter{page.pair_of(page.number, p.in), 2};
    return ByteCharacter{0, 1};
}

// Windows-1252, or the system's code page.
bool Decoder::byte_step(Pass& p) {
    if (*p.in < 0x80) return ascii_run(p);
    beyond_ascii_ = true;
    ByteCharacter c = byte_character(p, outcome_.encoding);
    if (c.size == 0) return false;
    take(p, c.code == 0 ? kReplacement : c.code, p.in, c.code == 0 ? c.size : 0);
    p.in += c.size;
    return true;
}

// The lines of what this call made final, and of the events in it.
void Decoder::count_lines(const Pass& p, std::size_t produced) {
    auto line_at = [&](std::ptrdiff_t at) {
        return lines_ + count_line_feeds(p.out_start, static_cast<std::size_t>(at)) + 1;
    };
    if (p.stray_out >= 0) outcome_.contradicted_line = line_at(p.stray_out);
    if (p.broken_out >= 0) outcome_.first_broken_line = line_at(p.broken_out);
    if (p.ctrl_z_out >= 0) outcome_.ctrl_z_line = line_at(p.ctrl_z_out);
    lines_ += count_line_feeds(p.out_start, produced);
}

// At the end of a text that looked like UTF-8 but had stray bytes: where
// they are no more than half the bytes of its UTF-8 characters beyond
// ASCII, it stays UTF-8, each stray the fallback's character; where it has
// no such character, every byte above 127 was a stray, and it is the
// fallback's text already; else it is read again, in the fallback.
void Decoder::decide_strays() {
    if (!tentative_) return;
    tentative_ = false;
    if (!stray_found_) return;
    std::uint64_t not_utf8 = outcome_.stray_bytes + outcome_.broken_bytes;
    std::uint64_t utf8 = high_bytes_ > not_utf8 ? high_bytes_ - not_utf8 : 0;
    if (utf8 == 0) {
        outcome_.encoding = fallback_;
        outcome_.found = Found::NotUtf8;
    } else if (2 * outcome_.stray_bytes > utf8) {
        state_ = DecoderState::Contradicted;
    } else {
        outcome_.found = Found::Strays;
    }
}

Decoder::Step decode_text(Decoder& d, const unsigned char* bytes, std::size_t size, bool last, unsigned char* out,
                          std::size_t room) {
    Decoder::Pass p;
    p.start = p.in = bytes;
    p.end = bytes + size;
    p.last = last;
    p.out_start = p.out = out;
    p.out_limit = room > kDecodeOverrun ? out + (room - kDecodeOverrun) : out;
    std::size_t mark = d.mark_left_ < size ? d.mark_left_ : size;
    p.in += mark;
    d.mark_left_ -= static_cast<unsigned>(mark);
    p.safe_in = p.in;
    p.safe_out = p.out;
    p.stray_out = p.broken_out = p.ctrl_z_out = -1;
    while (d.state_ == DecoderState::Decoding && p.in != p.end && p.out < p.out_limit) {
        bool more = false;
        switch (d.outcome_.encoding) {
        case Encoding::Utf8: more = d.utf8_step(p); break;
        case Encoding::Utf16Le: more = d.utf16_step(p, false); break;
        case Encoding::Utf16Be: more = d.utf16_step(p, true); break;
        case Encoding::Windows1252:
        case Encoding::CodePage: more = d.byte_step(p); break;
        }
        if (!more) break;
    }
    Decoder::Step step{};
    if (d.state_ == DecoderState::Decoding && !(last && p.in == p.end)) {
        // The pending character, and a segment, go again in the next call.
        step = {static_cast<std::size_t>(p.safe_in - p.start), static_cast<std::size_t>(p.safe_out - p.out_start)};
    } else {
        if (d.state_ == DecoderState::Decoding) d.finish_pending(p);
        step = {static_cast<std::size_t>(p.in - p.start), static_cast<std::size_t>(p.out - p.out_start)};
    }
    if (d.tentative_) d.high_bytes_ += count_high_bytes(bytes, step.consumed);
    d.count_lines(p, step.produced);
    d.offset_ += step.consumed;
    d.outcome_.beyond_ascii = d.beyond_ascii_;
    if (d.state_ == DecoderState::Ended || (d.state_ == DecoderState::Decoding && last && p.in == p.end))
        d.decide_strays();
    return step;
}

namespace {

constexpr char32_t mac_roman_code(unsigned char byte) { return byte < 0x80 ? byte : kMacRomanHigh[byte - 0x80]; }

constexpr Direction direction_in_table(char32_t code) {
    if (code >= kCodePoints) return Direction::Neither;
    switch ((letter_of(code) >> 12) & 3) {
    case 1: return Direction::LeftToRight;
    case 2: return Direction::RightToLeft;
    default: return Direction::Neither;
    }
}

// Not constexpr: the table, made at compile time, does not compile where a
// Mac Roman byte runs right to left, which it cannot hold.
void refuse_right_to_left_byte() {}

constexpr MacRomanDirections make_mac_roman_directions() {
    MacRomanDirections directions{};
    for (unsigned byte = 0; byte < 256; ++byte) {
        Direction direction = direction_in_table(mac_roman_code(static_cast<unsigned char>(byte)));
        if (direction == Direction::RightToLeft) refuse_right_to_left_byte();
        directions.left_to_right[byte] = direction == Direction::LeftToRight;
    }
    return directions;
}

}  // namespace

char32_t mac_roman_character(unsigned char byte) { return mac_roman_code(byte); }

Direction direction_of(char32_t code) { return direction_in_table(code); }

constexpr MacRomanDirections kMacRomanDirections = make_mac_roman_directions();

bool named_by_code_point(char32_t code) { return code >= kCodePoints || (letter_of(code) & 0x800) != 0; }

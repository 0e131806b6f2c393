// Reading letters as saved, for any bytes under each reading: decoded in
// blocks of any size into rooms of any size, as a source feeds the decoder,
// the text and what the reading came to are those of a plain decoder written
// here, which takes the whole file at once; nothing is written past the room
// the decoder is given.
//
// Input: one byte whose low bits pick the reading and the fallback, one the
// block size, one the room, then the file's bytes.
#include "textio/charsets/decoded_text.h"
#include "textio/charsets/decoder.h"
#include "textio/charsets/normalization.h"
#include "textio/charsets/unicode_tables.h"
#include "textio/charsets/utf8.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

void check(bool holds) {
    if (!holds) std::abort();
}

constexpr std::size_t kFirstBlock = 4096;

// A code page of two-byte characters, as Windows gives one: lead bytes 0x81
// to 0x9F, each pair a character but those whose second byte is 0x7F.
char32_t pair_of(unsigned, const unsigned char* pair) {
    return pair[1] == 0x7F ? 0 : 0x4E00 + ((pair[0] - 0x81) * 192 + pair[1]) % 2000;
}
CodePage two_byte_page() {
    CodePage page;
    page.number = 932;
    page.pair_of = pair_of;
    for (int b = 0x81; b <= 0x9F; ++b) page.lead[b] = true;
    for (int b = 0xA0; b < 0x100; ++b) page.of_byte[b] = b == 0xFD ? 0 : 0xFF60 + (b - 0xA0);
    return page;
}

std::uint16_t letter_of(char32_t code) { return kLetters[kLetterBlockOf[code >> 7]][code & 127]; }

// The plain reading: each character of the text with the place of its
// first byte, kNotACharacter for bytes that are none; and what it came to.
struct Plain {
    std::vector<char32_t> chars;
    ReadingOutcome outcome;
    std::uint64_t high_bytes = 0;  // bytes above 127 of the text, read as UTF-8 that may be contradicted
    bool stray_found = false;
};

// The line of the character that chars[at] would be: one more than the
// line ends before it, CR LF one of them.
std::uint64_t line_of(const std::vector<char32_t>& chars, std::size_t at) {
    std::uint64_t line = 1;
    for (std::size_t i = 0; i < at; ++i) {
        bool pair = chars[i] == 0x0D && i + 1 < at && chars[i + 1] == 0x0A;
        if (chars[i] == 0x0A || chars[i] == 0x2029 || (chars[i] == 0x0D && !pair)) ++line;
    }
    return line;
}

void broken(Plain& plain, std::uint64_t at, std::uint64_t size) {
    if (plain.outcome.broken_bytes == 0) {
        plain.outcome.first_broken = at;
        plain.outcome.first_broken_line = line_of(plain.chars, plain.chars.size());
    }
    plain.outcome.broken_bytes += size;
    plain.chars.push_back(kNotACharacter);
}

// The character of Windows-1252, or of the code page, at file[i] (above
// 127): its code, 0 for none, and its size.
char32_t byte_character(const std::vector<unsigned char>& file, std::size_t i, Encoding encoding, const CodePage* page,
                        std::size_t* size) {
    unsigned char b = file[i];
    *size = 1;
    if (encoding == Encoding::Windows1252) return b < 0xA0 ? kWindows1252High[b - 0x80] : b;
    if (!page->lead[b]) return page->of_byte[b];
    if (i + 1 < file.size() && file[i + 1] >= kLeastTrailByte) {
        *size = 2;
        return page->pair_of(page->number, &file[i]);
    }
    return 0;
}

// Decodes file[from, end) in `encoding`; where `tentative`, each byte that
// is no part of a UTF-8 character is a stray, read in `fallback`.
void decode_plain(Plain& plain, const std::vector<unsigned char>& file, std::size_t from, Encoding encoding,
                  const CodePage* page, bool tentative, Encoding fallback) {
    std::size_t i = from;
    while (i < file.size()) {
        unsigned char b = file[i];
        char32_t code = 0;
        std::size_t size = 1;
        bool is_broken = false;
        if (encoding == Encoding::Utf8) {
            Utf8Lead lead = utf8_lead(b);
            unsigned seen = 1;
            while (seen < lead.length && i + seen < file.size() && utf8_continues(file[i + seen], lead, seen)) ++seen;
            bool cut_at_end = lead.length != 0 && i + seen == file.size();
            if (lead.length != 0 && seen == lead.length) {
                code = utf8_code(&file[i], lead.length);
                size = lead.length;
            } else if (tentative && !(cut_at_end && plain.outcome.beyond_ascii && !plain.stray_found)) {
                // A character cut by the end of a text that was UTF-8 so far,
                // with no stray before it, is bytes that are no character;
                // any other such byte a stray.
                if (!plain.stray_found) {
                    plain.stray_found = true;
                    plain.outcome.contradicted_at = i;
                    plain.outcome.contradicted_line = line_of(plain.chars, plain.chars.size());
                }
                code = byte_character(file, i, fallback, page, &size);
                is_broken = code == 0;
                if (!is_broken) plain.outcome.stray_bytes += size;
            } else {
                is_broken = true;
                size = seen;
            }
        } else if (encoding == Encoding::Utf16Le || encoding == Encoding::Utf16Be) {
            auto unit = [&](std::size_t at) -> char32_t {
                return encoding == Encoding::Utf16Be ? (file[at] << 8) | file[at + 1] : (file[at + 1] << 8) | file[at];
            };
            if (i + 1 >= file.size()) {
                is_broken = true;
            } else {
                code = unit(i);
                size = 2;
                if (code >= 0xD800 && code <= 0xDBFF && i + 3 < file.size() && unit(i + 2) >= 0xDC00 &&
                    unit(i + 2) <= 0xDFFF) {
                    code = 0x10000 + ((code - 0xD800) << 10) + (unit(i + 2) - 0xDC00);
                    size = 4;
                } else if (code >= 0xD800 && code <= 0xDFFF) {
                    is_broken = true;
                }
            }
        } else if ((encoding == Encoding::CodePage || encoding == Encoding::Windows1252) && b >= 0x80) {
            code = byte_character(file, i, encoding, page, &size);
            is_broken = code == 0;
        } else {
            code = b;
        }
        if (is_broken) {
            broken(plain, i, size);
        } else if (code == 0x1A) {
            plain.outcome.ctrl_z = true;
            plain.outcome.ctrl_z_at = i;
            plain.outcome.ctrl_z_line = line_of(plain.chars, plain.chars.size());
            return;
        } else {
            plain.chars.push_back(code);
        }
        bool utf16 = encoding == Encoding::Utf16Le || encoding == Encoding::Utf16Be;
        if ((!utf16 && b >= 0x80) || code >= 0x80) plain.outcome.beyond_ascii = true;
        if (tentative) {
            for (std::size_t k = 0; k < size; ++k) plain.high_bytes += file[i + k] >= 0x80 ? 1 : 0;
        }
        i += size;
    }
}

Plain read_plain(const std::vector<unsigned char>& file, Reading reading, Encoding fallback, const CodePage* page) {
    Plain plain;
    ReadingOutcome& o = plain.outcome;
    std::size_t from = 0;
    o.encoding = reading == Reading::Windows1252 ? Encoding::Windows1252 : Encoding::Utf8;
    o.found = reading == Reading::AsSaved ? Found::Utf8Throughout : Found::Asked;
    bool tentative = reading == Reading::AsSaved;
    auto starts = [&](const char* mark, std::size_t size) {
        return file.size() >= size && std::memcmp(file.data(), mark, size) == 0;
    };
    std::size_t first = file.size() < kFirstBlock ? file.size() : kFirstBlock;
    if (reading != Reading::Windows1252 && starts("\xEF\xBB\xBF", 3)) {
        from = 3;
        tentative = false;
        if (reading == Reading::AsSaved) o.found = Found::Mark;
    } else if (reading == Reading::AsSaved) {
        std::size_t zeros[2] = {0, 0};
        for (std::size_t i = 0; i < first / 2 * 2; ++i) zeros[i & 1] += file[i] == 0 ? 1 : 0;
        std::size_t units = first / 2;
        if (starts("\xFF\xFE", 2) || starts("\xFE\xFF", 2)) {
            o.encoding = file[0] == 0xFE ? Encoding::Utf16Be : Encoding::Utf16Le;
            o.found = Found::Mark;
            from = 2;
            tentative = false;
        } else if (units > 0 && ((2 * zeros[0] > units && 10 * zeros[1] < units) ||
                                 (2 * zeros[1] > units && 10 * zeros[0] < units))) {
            o.encoding = 2 * zeros[0] > units ? Encoding::Utf16Be : Encoding::Utf16Le;
            o.found = Found::ZeroBytes;
            tentative = false;
        }
    }
    decode_plain(plain, file, from, o.encoding, page, tentative, fallback);
    if (plain.stray_found) {
        // Stray bytes no more than half the bytes of the UTF-8 characters
        // beyond ASCII keep UTF-8; with no such character the text is the
        // fallback's; else it is read again, in the fallback.
        std::uint64_t not_utf8 = o.stray_bytes + o.broken_bytes;
        std::uint64_t utf8 = plain.high_bytes > not_utf8 ? plain.high_bytes - not_utf8 : 0;
        if (utf8 == 0) {
            o.encoding = fallback;
            o.found = Found::NotUtf8;
        } else if (2 * o.stray_bytes > utf8) {
            ReadingOutcome kept = o;
            plain = Plain{};
            plain.outcome.encoding = fallback;
            plain.outcome.found = Found::Contradicted;
            plain.outcome.contradicted_at = kept.contradicted_at;
            plain.outcome.contradicted_line = kept.contradicted_line;
            decode_plain(plain, file, 0, fallback, page, false, fallback);
        } else {
            o.found = Found::Strays;
        }
    }
    return plain;
}

// The plain text's line ends, composition and bytes.
std::vector<unsigned char> written_plainly(const std::vector<char32_t>& read) {
    std::vector<char32_t> chars;
    for (std::size_t i = 0; i < read.size(); ++i) {
        if (read[i] == 0x0D) {
            chars.push_back(0x0A);
            if (i + 1 < read.size() && read[i + 1] == 0x0A) ++i;
        } else {
            chars.push_back(read[i] == 0x2029 ? 0x0A : read[i]);
        }
    }
    std::vector<unsigned char> out;
    auto put = [&out](char32_t code) {
        std::uint16_t entry = letter_of(code == kNotACharacter ? 0xFFFD : code);
        if (code != kNotACharacter && ((entry >> 8) & 3) == 0) {
            out.push_back(static_cast<unsigned char>(entry & 0xFF));
            return;
        }
        unsigned char bytes[kLackedBytes];
        auto fallback = ((entry >> 8) & 3) == 2 ? kNoFallback : static_cast<unsigned char>(entry & 0xFF);
        store_lacked(bytes, LackedCharacter{code, fallback});
        out.insert(out.end(), bytes, bytes + kLackedBytes);
    };
    // Segments: a character that normalization begins afresh before, then
    // the others, at most kSegmentMost at once; bytes that are no character
    // stand alone.
    std::size_t i = 0;
    while (i < chars.size()) {
        std::size_t end = i + 1;
        if (chars[i] != kNotACharacter) {
            while (end < chars.size() && chars[end] != kNotACharacter && (letter_of(chars[end]) & 0x400) == 0) ++end;
        }
        for (std::size_t from = i; from < end; from += kSegmentMost) {
            std::size_t size = end - from < kSegmentMost ? end - from : kSegmentMost;
            if (chars[from] == kNotACharacter) {
                put(kNotACharacter);
                continue;
            }
            char32_t composed[kComposedMost];
            std::size_t count = compose_segment(&chars[from], size, composed);
            for (std::size_t k = 0; k < count; ++k) put(composed[k]);
        }
        i = end;
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    const Reading kReadings[] = {Reading::AsSaved, Reading::Utf8, Reading::Windows1252, Reading::AsSaved};
    Reading reading = kReadings[data[0] % 4];
    static const CodePage kPage = two_byte_page();
    bool code_page = (data[0] & 4) != 0;
    Encoding fallback = code_page ? Encoding::CodePage : Encoding::Windows1252;
    const CodePage* page = code_page ? &kPage : nullptr;
    std::size_t step = data[1] < 200 ? data[1] % 37 + 1 : 4096;
    std::size_t room = kDecodeRoomLeast + (data[2] % 4 == 0 ? 4096 : data[2] % 41);
    std::vector<unsigned char> file(data + 3, data + size);

    // As a source feeds the decoder: its first block, then the rest in
    // steps, what a call leaves behind given again with more behind it.
    Decoder decoder;
    start_decoding(decoder, reading, fallback, page);
    std::size_t first = file.size() < kFirstBlock ? file.size() : kFirstBlock;
    choose_encoding(decoder, file.data(), first);
    std::vector<unsigned char> got;
    for (int reading_again = 0; reading_again < 2; ++reading_again) {
        got.clear();
        std::size_t begin = 0;
        std::size_t end = first;
        for (;;) {
            bool last = end == file.size();
            // Exactly the room the decoder is given, so that the sanitizers
            // see a byte written past it.
            std::vector<unsigned char> block(room);
            std::vector<unsigned char> bytes(file.begin() + static_cast<std::ptrdiff_t>(begin),
                                             file.begin() + static_cast<std::ptrdiff_t>(end));
            Decoder::Step taken = decode_text(decoder, bytes.data(), bytes.size(), last, block.data(), room);
            check(taken.consumed <= bytes.size() && taken.produced <= room);
            got.insert(got.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(taken.produced));
            begin += taken.consumed;
            if (decoder_state(decoder) != DecoderState::Decoding || (last && begin == end)) break;
            if (taken.consumed == 0 && taken.produced == 0) {
                check(!last);
                end = end + step < file.size() ? end + step : file.size();
            }
        }
        if (decoder_state(decoder) != DecoderState::Contradicted) break;
        check(reading_again == 0);
        decode_again_in_fallback(decoder);
    }

    Plain plain = read_plain(file, reading, fallback, page);
    const ReadingOutcome& o = reading_outcome(decoder);
    const ReadingOutcome& want = plain.outcome;
    check(got == written_plainly(plain.chars));
    check(o.encoding == want.encoding && o.found == want.found && o.beyond_ascii == want.beyond_ascii);
    check(o.broken_bytes == want.broken_bytes);
    check(o.broken_bytes == 0 ||
          (o.first_broken == want.first_broken && o.first_broken_line == want.first_broken_line));
    check(o.ctrl_z == want.ctrl_z &&
          (!o.ctrl_z || (o.ctrl_z_at == want.ctrl_z_at && o.ctrl_z_line == want.ctrl_z_line)));
    check(o.stray_bytes == want.stray_bytes);
    if (want.found == Found::Contradicted || want.found == Found::NotUtf8 || want.found == Found::Strays) {
        check(o.contradicted_at == want.contradicted_at && o.contradicted_line == want.contradicted_line);
    }
    return 0;
}

// Reading letters as saved, for any bytes under each reading: decoded in
// blocks of any size, as the input stream takes them, the Mac Roman bytes
// and the count of characters replaced are those of a plain decoder written
// here, over the whole file at once; nothing is written past the room the
// decoder is given, and the survey knows the file it surveyed.
//
// Input: one byte whose low bits pick the reading, one the block size, then
// the file's bytes.
#include "textio/charsets/charset_tables.h"
#include "textio/charsets/decoding.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void check(bool holds) {
    if (!holds) std::abort();
}

// The plain decoder: every character of the file, -1 for a byte that is
// no character, up to and with the first Ctrl-Z.
constexpr long kNoCharacter = -1;

std::vector<long> utf8_characters(const std::vector<unsigned char>& bytes, std::size_t from) {
    std::vector<long> chars;
    std::size_t i = from;
    while (i < bytes.size()) {
        unsigned char b = bytes[i];
        std::size_t length = b < 0x80                ? 1
                             : b >= 0xC2 && b < 0xE0 ? 2
                             : b >= 0xE0 && b < 0xF0 ? 3
                             : b >= 0xF0 && b < 0xF5 ? 4
                                                     : 0;
        if (length == 0) {
            chars.push_back(kNoCharacter);
            ++i;
            continue;
        }
        long code = length == 1 ? b : b & (0x7F >> length);
        std::size_t good = 1;
        for (; good < length && i + good < bytes.size(); ++good) {
            unsigned char c = bytes[i + good];
            bool fits = (c & 0xC0) == 0x80;
            if (good == 1 && b == 0xE0) fits = c >= 0xA0 && c <= 0xBF;
            if (good == 1 && b == 0xED) fits = c >= 0x80 && c <= 0x9F;
            if (good == 1 && b == 0xF0) fits = c >= 0x90 && c <= 0xBF;
            if (good == 1 && b == 0xF4) fits = c >= 0x80 && c <= 0x8F;
            if (!fits) break;
            code = (code << 6) | (c & 0x3F);
        }
        if (good == length) {
            chars.push_back(code);
        } else {
            chars.insert(chars.end(), good, kNoCharacter);
        }
        i += good;
    }
    return chars;
}

std::vector<long> utf16_characters(const std::vector<unsigned char>& bytes, bool big_endian) {
    std::vector<long> chars;
    long high = 0;
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
        long unit = big_endian ? bytes[i] << 8 | bytes[i + 1] : bytes[i + 1] << 8 | bytes[i];
        if (high != 0 && unit >= 0xDC00 && unit <= 0xDFFF) {
            chars.push_back(0x10000 + ((high - 0xD800) << 10) + (unit - 0xDC00));
            high = 0;
            continue;
        }
        if (high != 0) chars.push_back(kNoCharacter);
        high = 0;
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            high = unit;
        } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
            chars.push_back(kNoCharacter);
        } else {
            chars.push_back(unit);
        }
    }
    if (high != 0) chars.push_back(kNoCharacter);
    return chars;
}

std::vector<long> windows_1252_characters(const std::vector<unsigned char>& bytes) {
    std::vector<long> chars;
    for (unsigned char b : bytes) {
        long code = b >= 0x80 && b < 0xA0 ? kWindows1252High[b - 0x80] : b;
        chars.push_back(code == 0 && b != 0 ? kNoCharacter : code);
    }
    return chars;
}

// A character's Mac Roman byte, looked up plainly; whether it was replaced.
unsigned char mac_roman_of(long code, bool* replaced) {
    *replaced = false;
    if (code >= 0 && code < 0x80) return static_cast<unsigned char>(code);
    for (const CharsetPair& pair : kMacRoman) {
        if (static_cast<long>(pair.code) == code) return pair.byte;
    }
    *replaced = true;
    for (const CharsetPair& pair : kLikenesses) {
        if (static_cast<long>(pair.code) == code) return pair.byte;
    }
    return '?';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const Reading kReadings[] = {Reading::Detect, Reading::Utf8, Reading::Windows1252, Reading::AsWritten};
    Reading reading = kReadings[data[0] % 4];
    std::size_t step = data[1] < 200 ? data[1] % 37 + 1 : 4096;
    std::vector<unsigned char> file(data + 2, data + size);

    Survey survey;
    for (std::size_t at = 0; at < file.size(); at += step) {
        survey_bytes(survey, file.data() + at, std::min(step, file.size() - at));
    }
    finish_survey(survey);
    Encoding encoding = encoding_for(survey, reading, Encoding::Windows1252);
    Decoder decoder = decoder_for(encoding, survey, nullptr);
    std::string got;
    std::vector<unsigned char> block;
    for (std::size_t at = 0; at < file.size(); at += step) {
        std::size_t take = std::min(step, file.size() - at);
        // Exactly the room the decoder is given, so that the sanitizers see a
        // byte written past it.
        block.assign(file.begin() + static_cast<std::ptrdiff_t>(at),
                     file.begin() + static_cast<std::ptrdiff_t>(at + take));
        block.insert(block.begin(), kDecodeHeadroom, 0);
        std::vector<unsigned char> room(block);
        std::size_t made = decode_block(decoder, room.data() + kDecodeHeadroom, take, room.data());
        check(made <= take + kDecodeHeadroom);
        got.append(room.begin(), room.begin() + static_cast<std::ptrdiff_t>(made));
    }
    std::vector<unsigned char> last(kDecodeHeadroom);
    got.append(last.begin(), last.begin() + static_cast<std::ptrdiff_t>(finish_decoding(decoder, last.data())));
    check(same_bytes(decoder, survey));

    std::string want;
    std::uint64_t replaced = 0;
    if (encoding == Encoding::AsWritten) {
        want.assign(file.begin(), file.end());
        std::size_t ctrl_z = want.find('\x1a');
        if (ctrl_z != std::string::npos) want.resize(ctrl_z + 1);
    } else {
        bool marked = file.size() >= 3 && file[0] == 0xEF && file[1] == 0xBB && file[2] == 0xBF;
        std::vector<long> chars = encoding == Encoding::Utf8      ? utf8_characters(file, marked ? 3 : 0)
                                  : encoding == Encoding::Utf16Le ? utf16_characters(file, false)
                                  : encoding == Encoding::Utf16Be ? utf16_characters(file, true)
                                                                  : windows_1252_characters(file);
        for (long code : chars) {
            bool was_replaced = true;
            want += static_cast<char>(code == kNoCharacter ? '?' : mac_roman_of(code, &was_replaced));
            replaced += was_replaced ? 1 : 0;
            if (code == 0x1A) break;
        }
    }
    check(got == want);
    check(decoder.likenesses + decoder.question_marks == replaced);
    return 0;
}

#include "rtf/rtf_writer.h"

#include "byte_chunks.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

namespace {

constexpr std::string_view kLine1 = "{\\rtf1\\mac\\ansicpg10000\\cocoartf102\n";
constexpr std::string_view kLine2Times = "{\\fonttbl\\f0\\froman\\fcharset77 Times-Roman;}\n";
constexpr std::string_view kLine2Courier = "{\\fonttbl\\f0\\froman\\fcharset77 Courier;}\n";
constexpr std::string_view kLine3 = "\\f0\\fs20\n";

// The translation of one character, padded to eight bytes so that it is
// stored with one move whatever its length.
struct Translation {
    char text[kLongestTranslation + 1];
    unsigned char size;
};
static_assert(sizeof(Translation) == 8, "a translation is stored as one word");

constexpr Translation spelled(std::string_view text) {
    Translation t{};
    for (std::size_t i = 0; i < text.size(); ++i) t.text[i] = text[i];
    t.size = static_cast<unsigned char>(text.size());
    return t;
}

constexpr Translation translation_of(unsigned char c) {
    constexpr char kHexDigits[] = "0123456789ABCDEF";
    switch (c) {
    case '\t': return spelled("\\tab ");
    case '\n': return spelled("\n\\par ");
    case '\f': return spelled("\\page ");
    case '\\': return spelled("\\\\");
    case '{': return spelled("\\{");
    case '}': return spelled("\\}");
    default: break;
    }
    // 32 to 127 stand for themselves; everything else is a hex escape.
    if (c >= 32 && c <= 127) return Translation{{static_cast<char>(c)}, 1};
    return Translation{{'\\', '\'', kHexDigits[c >> 4], kHexDigits[c & 0x0F]}, 4};
}

constexpr std::array<Translation, 256> kTranslations = [] {
    std::array<Translation, 256> table{};
    for (int c = 0; c < 256; ++c) table[c] = translation_of(static_cast<unsigned char>(c));
    return table;
}();

// Stores the translations of `size` characters at `dst`; returns the end.
unsigned char* translate_each(const unsigned char* src, std::size_t size, unsigned char* dst) {
    for (std::size_t i = 0; i < size; ++i) {
        const Translation& t = kTranslations[src[i]];
        std::memcpy(dst, &t, sizeof t);
        dst += t.size;
    }
    return dst;
}

// Characters translated per call of the output stream.
constexpr std::size_t kStretchChars = 2048;

}  // namespace

unsigned char* translate_text(const unsigned char* src, std::size_t size, unsigned char* dst) {
    // Prose is mostly plain text, copied a chunk at a time. In a chunk that
    // holds anything to translate, the rest from the first such byte goes
    // through the table without a branch per character, which keeps bytes of
    // every kind fast.
    const unsigned char* const end = src + size;
    for (; end - src >= static_cast<std::ptrdiff_t>(kChunkSize); src += kChunkSize) {
        Chunk chunk = load_chunk(src);
        auto to_translate = (chunk < ' ') | (chunk > 127) | (chunk == '\\') | (chunk == '{') | (chunk == '}');
        // The chunk is stored as it is; from its first byte to translate on,
        // the translations overwrite it.
        store_chunk(dst, chunk);
        if (any_marked(to_translate)) {
            unsigned plain = first_marked(to_translate);
            dst = translate_each(src + plain, kChunkSize - plain, dst + plain);
        } else {
            dst += kChunkSize;
        }
    }
    return translate_each(src, static_cast<std::size_t>(end - src), dst);
}

std::size_t translate_char(unsigned char c, char* dst) {
    const Translation& t = kTranslations[c];
    std::memcpy(dst, t.text, t.size);
    return t.size;
}

void write_rtf_document(TextInput& in, TextOutput& out, FontFace font) {
    write_text(out, kLine1);
    write_text(out, font == FontFace::Courier ? kLine2Courier : kLine2Times);
    write_text(out, kLine3);
    // Everything read is handed over before the next read, which may wait
    // on a console.
    unsigned char translated[translation_room(kStretchChars)];
    const unsigned char* run;
    std::size_t size;
    while (!out.write_failed && (size = read_run(in, &run)) > 0) {
        for (std::size_t done = 0; done < size; done += kStretchChars) {
            std::size_t take = std::min(size - done, kStretchChars);
            unsigned char* end = translate_text(run + done, take, translated);
            write_text(out, std::string_view(reinterpret_cast<const char*>(translated), end - translated));
        }
    }
    write_text(out, "}");
}

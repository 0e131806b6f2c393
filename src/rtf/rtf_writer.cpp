#include "rtf/rtf_writer.h"

#include <array>
#include <cstring>
#include <string_view>

namespace {

constexpr std::string_view kLine1 = "{\\rtf1\\mac\\ansicpg10000\\cocoartf102\n";
constexpr std::string_view kLine2Times = "{\\fonttbl\\f0\\froman\\fcharset77 Times-Roman;}\n";
constexpr std::string_view kLine2Courier = "{\\fonttbl\\f0\\froman\\fcharset77 Courier;}\n";
constexpr std::string_view kLine3 = "\\f0\\fs20\n";

// Characters that stand for themselves: 32 to 127 but for the three that RTF
// reserves.
constexpr std::array<bool, 256> kCopiedUnchanged = [] {
    std::array<bool, 256> table{};
    for (int c = 32; c <= 127; ++c) table[c] = true;
    table['\\'] = table['{'] = table['}'] = false;
    return table;
}();

std::size_t put(char* dst, std::string_view text) {
    std::memcpy(dst, text.data(), text.size());
    return text.size();
}

// Translated text gathers here so that the output stream is called once per
// stretch rather than once per character.
struct Staging {
    static constexpr std::size_t kCapacity = 8192;
    char text[kCapacity + kLongestTranslation];
    std::size_t used = 0;
};

void hand_over(Staging& staged, TextOutput& out) {
    write_text(out, std::string_view(staged.text, staged.used));
    staged.used = 0;
}

void translate_run(const unsigned char* run, std::size_t size, Staging& staged, TextOutput& out) {
    const unsigned char* const end = run + size;
    while (run != end) {
        const unsigned char* plain_end = run;
        while (plain_end != end && kCopiedUnchanged[*plain_end]) ++plain_end;
        while (run != plain_end) {
            std::size_t room = Staging::kCapacity - staged.used;
            std::size_t take = static_cast<std::size_t>(plain_end - run);
            if (take > room) take = room;
            std::memcpy(staged.text + staged.used, run, take);
            staged.used += take;
            run += take;
            if (staged.used == Staging::kCapacity) hand_over(staged, out);
        }
        if (run != end) {
            staged.used += translate_char(*run++, staged.text + staged.used);
            if (staged.used >= Staging::kCapacity) hand_over(staged, out);
        }
    }
}

}  // namespace

std::size_t translate_char(unsigned char c, char* dst) {
    static constexpr char kHexDigits[] = "0123456789ABCDEF";
    switch (c) {
    case '\t': return put(dst, "\\tab ");
    case '\n': return put(dst, "\n\\par ");
    case '\f': return put(dst, "\\page ");
    case '\\': return put(dst, "\\\\");
    case '{': return put(dst, "\\{");
    case '}': return put(dst, "\\}");
    default: break;
    }
    if (kCopiedUnchanged[c]) {
        dst[0] = static_cast<char>(c);
        return 1;
    }
    dst[0] = '\\';
    dst[1] = '\'';
    dst[2] = kHexDigits[c >> 4];
    dst[3] = kHexDigits[c & 0x0F];
    return 4;
}

void write_rtf_document(TextInput& in, TextOutput& out, FontFace font) {
    write_text(out, kLine1);
    write_text(out, font == FontFace::Courier ? kLine2Courier : kLine2Times);
    write_text(out, kLine3);
    Staging staged;
    const unsigned char* run;
    std::size_t size;
    while (!out.write_failed && (size = read_run(in, &run)) > 0) {
        translate_run(run, size, staged, out);
        // Everything read so far is handed over before the next read, which
        // may wait on a console.
        hand_over(staged, out);
    }
    write_text(out, "}");
}

#include "textio/charsets/normalization.h"

#include "textio/charsets/unicode_tables.h"

#include <cstdint>

namespace {

// Hangul syllables decompose and compose by Unicode's arithmetic.
constexpr char32_t kSyllableFirst = 0xAC00;
constexpr char32_t kLeadFirst = 0x1100;
constexpr char32_t kVowelFirst = 0x1161;
// One before the first trailing consonant, so that a trail index of 0 means none; kTrails counts
// that case too.
constexpr char32_t kTrailBefore = 0x11A7;
constexpr char32_t kLeads = 19;
constexpr char32_t kVowels = 21;
constexpr char32_t kTrails = 28;
constexpr char32_t kSyllables = kLeads * kVowels * kTrails;

bool is_syllable(char32_t code) { return code >= kSyllableFirst && code < kSyllableFirst + kSyllables; }

// Finds the first entry that `less` does not place before the key, so the table must be sorted in
// that order. It may be a different key's entry, and is null past the end: callers compare the key
// themselves.
template <typename Entry, std::size_t N, typename Less>
const Entry* search(const Entry (&entries)[N], Less less) {
    std::size_t low = 0;
    std::size_t high = N;
    while (low < high) {
        std::size_t middle = low + (high - low) / 2;
        if (less(entries[middle])) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    return low < N ? &entries[low] : nullptr;
}

unsigned combining_class(char32_t code) {
    const CombiningClass* found = search(kCombiningClasses, [code](const CombiningClass& e) { return e.code < code; });
    return found != nullptr && found->code == code ? found->combining_class : 0;
}

// Appends the full canonical decomposition of `code`; returns the new end.
char32_t* decompose(char32_t code, char32_t* out) {
    // U+D55C has index 10588: lead 10588 / 588 = 18, vowel 4 / 28 = 0, trail 10588 % 28 = 4,
    // giving U+1112, U+1161, U+11AB.
    if (is_syllable(code)) {
        char32_t index = code - kSyllableFirst;
        *out++ = kLeadFirst + index / (kVowels * kTrails);
        *out++ = kVowelFirst + index % (kVowels * kTrails) / kTrails;
        if (index % kTrails != 0) *out++ = kTrailBefore + index % kTrails;
        return out;
    }
    const Decomposition* found = search(kDecompositions, [code](const Decomposition& e) { return e.code < code; });
    if (found == nullptr || found->code != code) {
        *out++ = code;
        return out;
    }
    // The parts are not looked up again, so an entry must hold the full decomposition.
    for (std::size_t i = 0; i < found->size; ++i) *out++ = kDecompositionParts[found->first + i];
    return out;
}

// The composite of a pair, or 0 where composition joins none.
char32_t composite(char32_t first, char32_t second) {
    if (first >= kLeadFirst && first < kLeadFirst + kLeads && second >= kVowelFirst && second < kVowelFirst + kVowels) {
        return kSyllableFirst + ((first - kLeadFirst) * kVowels + (second - kVowelFirst)) * kTrails;
    }
    // Only a syllable with no trail yet can take one: U+D558 and U+11AB make U+D55C.
    if (is_syllable(first) && (first - kSyllableFirst) % kTrails == 0 && second > kTrailBefore &&
        second < kTrailBefore + kTrails) {
        return first + (second - kTrailBefore);
    }
    const Composition* found = search(kCompositions, [first, second](const Composition& e) {
        return e.first < first || (e.first == first && e.second < second);
    });
    return found != nullptr && found->first == first && found->second == second ? found->composite : 0;
}

// A code point with its combining class, as canonical ordering sorts them.
struct Classed {
    char32_t code;
    unsigned char combining_class;
};

// Sorts marks[0, size) by class, keeping the order of those of one class:
// a merge of ever longer runs, through `scratch`, so that a long run of
// marks costs no more than its length times its logarithm.
void sort_by_class(Classed* marks, std::size_t size, Classed* scratch) {
    for (std::size_t width = 1; width < size; width *= 2) {
        for (std::size_t left = 0; left < size; left += 2 * width) {
            std::size_t middle = left + width < size ? left + width : size;
            std::size_t right = left + 2 * width < size ? left + 2 * width : size;
            std::size_t a = left;
            std::size_t b = middle;
            std::size_t to = left;
            while (a < middle && b < right) {
                scratch[to++] = marks[b].combining_class < marks[a].combining_class ? marks[b++] : marks[a++];
            }
            while (a < middle) scratch[to++] = marks[a++];
            while (b < right) scratch[to++] = marks[b++];
        }
        for (std::size_t i = 0; i < size; ++i) marks[i] = scratch[i];
    }
}

}  // namespace

std::size_t compose_segment(const char32_t* segment, std::size_t size, char32_t* out) {
    char32_t* end = out;
    for (std::size_t i = 0; i < size; ++i) end = decompose(segment[i], end);
    std::size_t count = static_cast<std::size_t>(end - out);
    if (count == 0) return 0;
    // Canonical order: each run of marks between starters sorted by class,
    // stably.
    Classed classed[kComposedMost];
    Classed scratch[kComposedMost];
    for (std::size_t i = 0; i < count; ++i)
        classed[i] = Classed{out[i], static_cast<unsigned char>(combining_class(out[i]))};
    for (std::size_t i = 0; i < count;) {
        std::size_t run = i;
        while (run < count && classed[run].combining_class != 0) ++run;
        if (run - i > 1) sort_by_class(classed + i, run - i, scratch);
        i = run == i ? i + 1 : run;
    }
    // Each mark joins the last starter where nothing between blocks it: no
    // mark of its class or a higher one. A segment that begins with a mark
    // has no starter for it to join.
    out[0] = classed[0].code;
    std::size_t starter = 0;
    unsigned last_class = classed[0].combining_class == 0 ? 0 : 256;
    std::size_t kept = 1;
    for (std::size_t i = 1; i < count; ++i) {
        unsigned code_class = classed[i].combining_class;
        char32_t joined = last_class == 256 ? 0 : composite(out[starter], classed[i].code);
        if (joined != 0 && (last_class < code_class || last_class == 0)) {
            out[starter] = joined;
            continue;
        }
        if (code_class == 0) starter = kept;
        last_class = code_class;
        out[kept++] = classed[i].code;
    }
    return kept;
}

#include "textio/charsets/utf8_to_mac_roman.h"

#include "textio/translation/byte_chunks.h"

#include <cstring>

namespace {

constexpr unsigned char kCR = 0x0D;
constexpr unsigned char kLF = 0x0A;
constexpr unsigned char kCtrlZ = 0x1A;

// The letter at `at`, which has its second byte there to read.
PlainLetter letter_at(const unsigned char* at, const TwoByteLetters& letters) {
    return plain_letter_at(at, 2, letters);
}

// Whether the plain text writes the letter: one Mac Roman has.
bool written(PlainLetter letter) { return letter.entry != 0 && !is_lacked(letter); }

// Where a call is: what it read and wrote, and what it counted.
struct Place {
    const unsigned char* in;
    unsigned char* out;
    std::size_t lines;
    std::size_t high_bytes;
};

// Gives the last character written back, for the decoder to read again: a
// letter, or ASCII, with the CR before an LF.
void give_back(Place& at, const unsigned char* start) {
    if (at.in == start) return;
    if (at.in[-1] >= 0x80) {
        at.in -= 2;
        at.high_bytes -= 2;
        --at.out;
        return;
    }
    --at.in;
    --at.out;
    if (*at.in != kLF) return;
    --at.lines;
    if (at.in != start && at.in[-1] == kCR) {
        --at.in;
        --at.out;
    }
}

// A stop at at.in: before a byte above 127 that is not a letter, what is
// written may join it.
void stop_before(Place& at, const unsigned char* start, const TwoByteLetters& letters) {
    if (*at.in >= 0x80 && letter_at(at.in, letters).entry == 0) give_back(at, start);
}

// One character at a time, up to `end`.
void one_at_a_time(Place& at, const unsigned char* end, const unsigned char* start, const TwoByteLetters& letters) {
    while (at.in != end) {
        unsigned char byte = *at.in;
        if (byte < 0x80) {
            if (byte == kCtrlZ || (byte == kCR && at.in[1] != kLF)) return;
            at.lines += byte == kLF ? 1 : 0;
            *at.out++ = byte;
            ++at.in;
            continue;
        }
        PlainLetter letter = plain_letter_at(at.in, static_cast<std::size_t>(end - at.in), letters);
        if (!written(letter)) {
            stop_before(at, start, letters);
            return;
        }
        *at.out++ = byte_of(letter);
        at.in += 2;
        at.high_bytes += 2;
    }
}

// Two chunks at a time.
constexpr std::size_t kWindowBytes = 2 * kChunkSize;

// Stores the window at `in` at `out` as it is and counts its LFs in
// `tally`; says which of its bytes are the plain text's to look at (bytes
// above 127, Ctrl-Z, and a CR that no LF follows) and where its LFs are.
struct WindowMarks {
    std::uint32_t marked;
    std::uint32_t lfs;
};

WindowMarks store_window(const unsigned char* in, unsigned char* out, Chunk& tally) {
    const Chunk cr = Chunk{} + kCR;
    const Chunk lf = Chunk{} + kLF;
    const Chunk ctrl_z = Chunk{} + kCtrlZ;
    WindowMarks marks{0, 0};
    for (std::size_t at = 0; at < kWindowBytes; at += kChunkSize) {
        Chunk chunk = load_chunk(in + at);
        std::memcpy(out + at, &chunk, kChunkSize);
        Chunk lfs = reinterpret_cast<Chunk>(chunk == lf);
        tally -= lfs;
        Chunk next_lfs = reinterpret_cast<Chunk>(load_chunk(in + at + 1) == lf);
        Chunk lone_crs = reinterpret_cast<Chunk>(chunk == cr) & ~next_lfs;
        marks.marked |= movemask(chunk | lone_crs | reinterpret_cast<Chunk>(chunk == ctrl_z)) << at;
        marks.lfs |= movemask(lfs) << at;
    }
    return marks;
}

// Stores the window at `in` at `out` again, where what follows a letter
// goes.
void copy_window(unsigned char* out, const unsigned char* in) {
    for (std::size_t at = 0; at < kWindowBytes; at += kChunkSize) {
        Chunk chunk = load_chunk(in + at);
        std::memcpy(out + at, &chunk, kChunkSize);
    }
}

}  // namespace

Transcoded utf8_to_mac_roman(const unsigned char* bytes, std::size_t size, unsigned char* out, std::size_t room,
                             const TwoByteLetters& letters) {
    const unsigned char* const end = bytes + size;
    const unsigned char* in = bytes;
    unsigned char* o = out;
    // A window of two chunks goes while a byte more than a window is left,
    // for a letter that begins in its last byte, and the room holds what a
    // window may be written as, no more than it read; each stores up to a
    // window past what it writes.
    constexpr std::size_t kWindowWrites = 2 * kWindowBytes;
    static_assert(kWindowWrites <= kTranscodeStoresPast, "a window stores within what may be stored past the room");
    const unsigned char* const in_last = size > kWindowBytes + 1 ? end - kWindowBytes - 1 : bytes;
    unsigned char* const out_last = room > kWindowWrites ? out + room - kWindowWrites : out;
    // The LFs of whole windows, a lane each, summed before a lane can
    // overflow.
    Chunk tally{};
    unsigned tallied = 0;
    std::size_t lines = 0;
    std::size_t high_bytes = 0;
    bool stopped = false;
    while (in < in_last && o < out_last) {
        WindowMarks window = store_window(in, o, tally);
        if (++tallied == 127) {
            lines += static_cast<std::size_t>(lane_sum(tally));
            tally = Chunk{};
            tallied = 0;
        }
        if (window.marked == 0) {
            in += kWindowBytes;
            o += kWindowBytes;
            continue;
        }
        // What follows each letter in the window is stored again where the
        // letter's bytes end: `moved` bytes later than it was read.
        std::ptrdiff_t moved = 0;
        unsigned past = 0;
        for (std::uint32_t left = window.marked; left != 0; left &= left - 1) {
            auto bit = static_cast<unsigned>(__builtin_ctz(left));
            PlainLetter letter = in[bit] >= 0x80 ? letter_at(in + bit, letters) : PlainLetter{0, 0};
            if (!written(letter)) {
                // The LFs from here on are not taken.
                for (std::uint32_t rest = window.lfs >> bit; rest != 0; rest &= rest - 1) --lines;
                in += bit;
                o += bit + moved;
                stopped = true;
                break;
            }
            unsigned char* here = o + bit + moved;
            *here = byte_of(letter);
            copy_window(here + 1, in + bit + 2);
            --moved;
            high_bytes += 2;
            // Its second byte is not looked at again; past the window, it
            // makes the window a byte longer.
            if (bit + 1 < kWindowBytes) {
                left &= ~(std::uint32_t{1} << (bit + 1));
            } else {
                past = 1;
            }
        }
        if (stopped) break;
        in += kWindowBytes + past;
        o += static_cast<std::ptrdiff_t>(kWindowBytes + past) + moved;
    }
    Place at{in, o, lines + static_cast<std::size_t>(lane_sum(tally)), high_bytes};
    if (stopped) {
        stop_before(at, bytes, letters);
    } else if (at.in >= in_last) {
        one_at_a_time(at, end, bytes, letters);
    } else if (at.in != bytes && ((*at.in >= 0x80 && letter_at(at.in, letters).entry == 0) || at.in[-1] == kCR)) {
        // The room ended before what may join the character before it, or
        // between a CR and its LF.
        give_back(at, bytes);
    }
    return Transcoded{PlainText{static_cast<std::size_t>(at.in - bytes), at.lines, at.high_bytes},
                      static_cast<std::size_t>(at.out - out)};
}

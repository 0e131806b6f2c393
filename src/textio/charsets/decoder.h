// Reading a text in the encoding it was saved in, for the page and the drop
// targets: bytes in, decoded text out (textio/charsets/decoded_text.h), in
// Unicode's canonical composition, with line ends made single LFs and the
// text ended at its first Ctrl-Z. It reads nothing itself: a source hands it
// the bytes, block after block, and it says how far it got. It tells how it
// read the text.
// The console program copies bytes as they are and uses none of this.
#pragma once

#include "textio/charsets/code_page.h"
#include "textio/charsets/decoded_text.h"
#include "textio/charsets/normalization.h"
#include "textio/charsets/plain_utf8.h"

#include <cstddef>
#include <cstdint>

// How the user asked for a text to be read.
enum class Reading { AsSaved, Utf8, Windows1252 };

enum class Encoding { Utf8, Utf16Le, Utf16Be, Windows1252, CodePage };

// Why the text was read as it was.
enum class Found {
    Asked,           // the user chose the encoding
    Mark,            // a byte order mark said it
    ZeroBytes,       // UTF-16 without a mark: zero bytes at every other place
    Utf8Throughout,  // nothing contradicted UTF-8 (or it was ASCII alone)
    Strays,          // UTF-8 but for a few stray bytes, each read as the fallback's character
    NotUtf8,         // bytes beyond ASCII, none of them UTF-8: the fallback's text
    Contradicted,    // more stray bytes than UTF-8 can stand: read again, in the fallback
};

// What a reading came to. Places count bytes from 0; lines count from 1,
// as a text editor numbers them.
struct ReadingOutcome {
    Encoding encoding = Encoding::Utf8;
    Found found = Found::Utf8Throughout;
    bool beyond_ascii = false;            // a byte above 127 was read
    std::uint64_t contradicted_at = 0;    // Strays, NotUtf8, Contradicted: the first byte that is not UTF-8
    std::uint64_t contradicted_line = 0;  // and its line
    std::uint64_t stray_bytes = 0;        // Strays, NotUtf8: the bytes that are not UTF-8, read in the fallback
    std::uint64_t broken_bytes = 0;       // bytes that are no part of a character
    std::uint64_t first_broken = 0;       // the first of them
    std::uint64_t first_broken_line = 0;  // and its line
    bool ctrl_z = false;                  // the text ended at a Ctrl-Z
    std::uint64_t ctrl_z_at = 0;          // its place
    std::uint64_t ctrl_z_line = 0;        // and its line
};

enum class DecoderState {
    Decoding,
    Ended,         // at a Ctrl-Z: nothing more is decoded
    Contradicted,  // UTF-8 that a byte contradicted: read the text again, in the fallback
};

// What decode_text may write past the point where it last saw room: a
// segment's composition and one character more, each as five bytes; and
// the least room it is given, which holds that and two characters, so
// that each call gets somewhere.
constexpr std::size_t kDecodeOverrun = (kComposedMost + 1) * kLackedBytes;
constexpr std::size_t kDecodeRoomLeast = kDecodeOverrun + 32;

// A decoder's fields are its operations' alone.
class Decoder {
public:
    // Reads a text as `reading` asks; `fallback` is what one that is not UTF-8
    // is read as (Windows-1252, or the system's code page on the drop
    // targets, given by `code_page`).
    friend void start_decoding(Decoder& d, Reading reading, Encoding fallback, const CodePage* code_page);
    // Chooses the encoding from the text's first block, before the first
    // decode_text: a byte order mark, or zero bytes at every other place.
    friend void choose_encoding(Decoder& d, const unsigned char* first, std::size_t size);
    // From the start of the text again, in the fallback, after Contradicted.
    friend void decode_again_in_fallback(Decoder& d);

    struct Step {
        std::size_t consumed;
        std::size_t produced;
    };
    // Decodes bytes[0, size) into out[0, room), room at least
    // kDecodeRoomLeast; `last` says that no byte follows. It stops where the
    // room ends and, unless `last`, before the character at the end that a
    // later byte may change, which the next call must be given again.
    friend Step decode_text(Decoder& d, const unsigned char* bytes, std::size_t size, bool last, unsigned char* out,
                            std::size_t room);

    // Where the plain part of a UTF-8 text goes without the decoder
    // (plain_utf8.h), the decoder is told of it, and counts its
    // bytes, its lines and its bytes above 127 as its own.
    friend void pass_plain(Decoder& d, const PlainText& plain);
    // The text ended where decode_text was not told so: what it came to is
    // judged now.
    friend void end_decoding(Decoder& d);

    friend DecoderState decoder_state(const Decoder& d);
    // Whether a later byte may yet contradict the reading, so that the text
    // would be read again.
    friend bool may_be_contradicted(const Decoder& d);
    friend const ReadingOutcome& reading_outcome(const Decoder& d);

private:
    struct Pass;
    struct ByteCharacter;
    void commit_pending(Pass& p);
    void flush_segment(Pass& p);
    void finish_pending(Pass& p);
    // The bytes a character was read from in the fallback, where UTF-8
    // had none for them.
    struct Stray {
        std::uint64_t bytes;
    };
    void take(Pass& p, char32_t code, const unsigned char* at, std::uint64_t broken, Stray stray = Stray{0});
    void end_text(Pass& p, const unsigned char* at);
    bool ascii_run(Pass& p);
    void fast_run(Pass& p);
    bool broken_utf8(Pass& p, unsigned size);
    bool utf8_step(Pass& p);
    bool utf16_step(Pass& p, bool big_endian);
    ByteCharacter byte_character(const Pass& p, Encoding encoding) const;
    bool byte_step(Pass& p);
    void count_lines(const Pass& p, std::size_t produced);
    void decide_strays();

    Reading reading_ = Reading::AsSaved;
    Encoding fallback_ = Encoding::Windows1252;
    const CodePage* code_page_ = nullptr;
    // UTF-8 that a later byte may still contradict.
    bool tentative_ = false;
    DecoderState state_ = DecoderState::Decoding;
    // Bytes consumed before this call's, and a byte order mark still to skip.
    std::uint64_t offset_ = 0;
    unsigned mark_left_ = 0;
    bool beyond_ascii_ = false;
    // Line ends written before this call's text.
    std::uint64_t lines_ = 0;
    // In UTF-8 that a byte may still contradict: the bytes above 127 read,
    // and whether a stray byte was found.
    std::uint64_t high_bytes_ = 0;
    bool stray_found_ = false;
    ReadingOutcome outcome_;
};

// The letters of two bytes that need no decoder: each as the decoder reads
// it.
const TwoByteLetters& two_byte_letters();
// The characters of three bytes that need no decoder either, as the
// letters of two bytes.
const ThreeByteLetters& three_byte_letters();
// The character that a Mac Roman byte stands for.
char32_t mac_roman_character(unsigned char byte);
// Which way a character runs, by Unicode's bidirectional classes: left to
// right (L), right to left (R and AL), or neither.
enum class Direction { Neither, LeftToRight, RightToLeft };
Direction direction_of(char32_t code);
// For each Mac Roman byte, whether its character runs left to right. Mac
// Roman has none that runs right to left.
struct MacRomanDirections {
    bool left_to_right[256];
};
extern const MacRomanDirections kMacRomanDirections;
// Whether a character, named alone in a message, is better named by its
// code point: a mark, which would sit on what comes before it; a space, a
// control, or one that is not seen at all.
bool named_by_code_point(char32_t code);

// Reading a text in the encoding it was saved in, for the page and the drop
// targets: each character is written as its Mac Roman byte, the character
// set every document declares, and one that Mac Roman lacks as its letter
// without its marks where that letter is there, else as ?, each counted.
// The console program copies bytes as they are and uses none of this.
//
// A file is read twice: a survey of all its bytes decides the encoding
// (never a guess from its start that a later byte contradicts), then a
// decoder turns each block read into Mac Roman in the input stream's own
// buffer, before the stream cuts it at Ctrl-Z and joins CR LF, as it does
// any block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// How the user asked for the files to be read.
enum class Reading { Detect, Utf8, Windows1252, AsWritten };

// How a file is read.
enum class Encoding { AsWritten, Utf8, Utf16Le, Utf16Be, Windows1252, CodePage };

// A code page other than Windows-1252, as the system gives it: the
// character of each byte, 0 where a byte is none; and, in a code page of
// two-byte characters, the bytes that begin one and what gives the
// character of a pair (0 where the pair is none).
struct CodePage {
    unsigned number = 1252;
    char32_t of_byte[256] = {};
    bool lead[256] = {};
    char32_t (*pair_of)(unsigned number, const unsigned char* pair) = nullptr;
};

// A checksum of a file's bytes, which tells two readings of it apart.
struct Checksum {
    std::uint64_t value = 0;
    std::uint64_t size = 0;
    unsigned char tail[32] = {};  // the bytes of the next unit
    unsigned tail_size = 0;
};

// What a first pass over all of a file's bytes found.
struct Survey {
    std::uint64_t size = 0;
    Checksum checksum;
    bool any_above_127 = false;
    bool valid_utf8 = true;
    std::uint64_t first_invalid = 0;    // the offset of the first byte that is not UTF-8
    std::uint64_t utf8_sequences = 0;   // characters of two or more bytes before it
    unsigned char first_bytes[3] = {};  // for a byte order mark
    // A UTF-8 character cut by the end of a block: its bytes still to come.
    unsigned pending = 0;
    unsigned char lead = 0;
    unsigned char second = 0;
    unsigned seen = 0;
};

void survey_bytes(Survey& survey, const unsigned char* bytes, std::size_t size);
void finish_survey(Survey& survey);

// The encoding that `reading` gives a file of this survey; `fallback` is
// what a file that is not UTF-8 is read as (Windows-1252, or the system's
// code page on the drop targets).
Encoding encoding_for(const Survey& survey, Reading reading, Encoding fallback);

// Turns the bytes of one encoding into Mac Roman, block after block.
struct Decoder {
    Encoding encoding = Encoding::AsWritten;
    const CodePage* code_page = nullptr;
    // The byte order mark still to drop.
    unsigned mark_left = 0;
    // A character cut by the end of a block, its bytes so far.
    unsigned char partial[4] = {};
    unsigned partial_size = 0;
    char16_t high_surrogate = 0;
    bool odd_last_byte = false;
    // Past a Ctrl-Z, which ends the text: nothing more is decoded or counted.
    bool ended = false;
    // The characters Mac Roman lacks: how many were written as a likeness
    // and as ?, and the first of each, as UTF-8 (a byte that is no
    // character as \xNN).
    std::uint64_t likenesses = 0;
    std::uint64_t question_marks = 0;
    std::string shown_likenesses;
    std::string shown_question_marks;
    unsigned shown_likeness_count = 0;
    unsigned shown_question_count = 0;
    // The raw bytes, to tell a file that changed since its survey.
    Checksum checksum;
};

// A decoder for `encoding`, where a file starts with `survey`'s bytes.
Decoder decoder_for(Encoding encoding, const Survey& survey, const CodePage* code_page);

// How far before the bytes read their Mac Roman may start: a character cut
// by the last block may turn out to be bytes that are no character, each
// a ?, so the output may be up to three bytes more than the input.
constexpr std::size_t kDecodeHeadroom = 4;
// Writes the Mac Roman bytes of bytes[0, size) at `out`, which is the same
// place or up to kDecodeHeadroom bytes before it; returns how many.
std::size_t decode_block(Decoder& decoder, const unsigned char* bytes, std::size_t size, unsigned char* out);
// At the end of the file: what a cut character becomes, at `out` (at most
// four bytes); returns how many.
std::size_t finish_decoding(Decoder& decoder, unsigned char* out);
// Counts bytes read past the end of the text (after a Ctrl-Z), which are
// not decoded, for same_bytes.
void count_unread(Decoder& decoder, const unsigned char* bytes, std::size_t size);
// Whether the bytes decoded were those surveyed.
bool same_bytes(const Decoder& decoder, const Survey& survey);

// What a file's reading came to, in words: how it was read and what was
// replaced, for the page's row; empty where the file was read as it is and
// nothing was replaced.
std::string reading_said(const Decoder& decoder, const Survey& survey, Encoding fallback, unsigned code_page);
// Whether the reading is worth a line where nothing asks for one: a
// character was replaced, a last byte was no character, or a file that
// looked like UTF-8 was read as the fallback.
bool reading_worth_saying(const Decoder& decoder, const Survey& survey, Encoding fallback);

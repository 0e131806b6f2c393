// A code page other than Windows-1252, as the system gives it, for texts
// saved in it.
#pragma once

// The character of each byte, 0 where a byte is none; and, in a code page
// of two-byte characters, the bytes that begin one and what gives the
// character of a pair (0 where the pair is none).
struct CodePage {
    unsigned number = 1252;
    char32_t of_byte[256] = {};
    bool lead[256] = {};
    char32_t (*pair_of)(unsigned number, const unsigned char* pair) = nullptr;
};

// The least byte that goes on a lead byte in every code page of two-byte
// characters the system saves text in (932, 936, 949, 950): a control, a
// digit or a line end after a lead byte is a character of its own.
constexpr unsigned char kLeastTrailByte = 0x40;

#!/usr/bin/env python3
"""Writes charset_tables.h, beside this script, from Unicode's own data, as
Python carries it: Mac Roman as Unicode publishes it (Python's mac_roman
codec), the likeness of each letter Mac Roman lacks (the letter without its
marks, from the canonical decomposition, and a few letters with a stroke,
which have none), and Windows-1252's bytes 0x80 to 0x9F. The header is
checked in; run this again only to change it:

    python3 src/textio/charsets/make_tables.py > src/textio/charsets/charset_tables.h
"""

import sys
import unicodedata

# Letters drawn with a stroke or a bar, which no decomposition takes apart.
STROKED = {"Ł": "L", "ł": "l", "Đ": "D", "đ": "d", "Ħ": "H", "ħ": "h", "Ŧ": "T", "ŧ": "t", "ƀ": "b", "Ɨ": "I",
           "ɨ": "i", "Ƶ": "Z", "ƶ": "z", "Ǥ": "G", "ǥ": "g", "Ɉ": "J", "ɉ": "j", "Ɍ": "R", "ɍ": "r", "Ɏ": "Y",
           "ɏ": "y", "Ꝁ": "K", "ꝁ": "k"}


def mac_roman_of():
    """{code point: byte} for the bytes 128 to 255."""
    return {ord(bytes([b]).decode("mac_roman")): b for b in range(128, 256)}


def likenesses(mac):
    """{code point: byte} for each letter outside Mac Roman whose letter
    without its marks is in it."""
    found = {}
    for code in range(0x80, 0x30000):
        if code in mac or 0xD800 <= code <= 0xDFFF:
            continue
        char = chr(code)
        if not unicodedata.category(char).startswith("L"):
            continue
        if char in STROKED:
            base = STROKED[char]
        else:
            decomposed = unicodedata.normalize("NFD", char)
            base = "".join(c for c in decomposed if unicodedata.category(c) != "Mn")
            if decomposed == char or len(base) != 1:
                continue
        byte = ord(base) if ord(base) < 128 else mac.get(ord(base))
        if byte is not None:
            found[code] = byte
    return found


def main():
    mac = mac_roman_of()
    like = likenesses(mac)
    windows = [bytes([b]).decode("cp1252", errors="ignore") for b in range(0x80, 0xA0)]
    out = sys.stdout
    out.write("// Made by make_tables.py from Unicode %s's data; do not edit.\n"
              % unicodedata.unidata_version)
    out.write("#pragma once\n\n#include <cstdint>\n\n// clang-format off\n")
    out.write("struct CharsetPair {\n    std::uint32_t code;\n    std::uint8_t byte;\n};\n\n")
    out.write("// Each character of Mac Roman's bytes 128 to 255, in code order.\n")
    out.write("constexpr CharsetPair kMacRoman[] = {\n")
    for code in sorted(mac):
        out.write("    {0x%04X, 0x%02X},  // %s\n" % (code, mac[code], unicodedata.name(chr(code), "?")))
    out.write("};\n\n")
    out.write("// Letters Mac Roman lacks, in code order, and the byte of their letter\n"
              "// without its marks.\n")
    out.write("constexpr CharsetPair kLikenesses[] = {\n")
    for code in sorted(like):
        out.write("    {0x%04X, 0x%02X},\n" % (code, like[code]))
    out.write("};\n\n")
    out.write("// Windows-1252's bytes 0x80 to 0x9F; 0 where a byte is no character.\n")
    out.write("constexpr std::uint16_t kWindows1252High[32] = {\n")
    for row in range(0, 32, 8):
        out.write("    " + ", ".join("0x%04X" % (ord(c) if c else 0) for c in windows[row:row + 8]) + ",\n")
    out.write("};\n// clang-format on\n")


if __name__ == "__main__":
    main()

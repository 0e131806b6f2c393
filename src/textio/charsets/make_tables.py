#!/usr/bin/env python3
"""Writes unicode_tables.h, beside this script, from Unicode's own data:
Python's unicodedata (names, categories, decompositions, combining classes,
normalization), Mac Roman as Unicode publishes it (Python's mac_roman
codec), Windows-1252 (its cp1252 codec) and the one property Python does not
carry, Default_Ignorable_Code_Point, from DerivedCoreProperties.txt (Debian's
unicode-data). The header is checked in; run this again only to change it:

    python3 src/textio/charsets/make_tables.py

For each code point the header says what a document keeps for readers
without Unicode: its Mac Roman byte where Mac Roman has it; else a fallback,
found by these rules in turn:

- a default-ignorable character (zero-width, a variation selector, U+FEFF):
  none at all;
- a space separator: a space, or Mac Roman's no-break space for one that does
  not break;
- a combining mark: none, so that a letter whose marks compose with nothing
  falls back to its own fallback, the marks left out (q́ as q);
- a letter: the Mac Roman letter of its canonical decomposition, with as many
  of its marks as Mac Roman has it with (Ấ as Â, ệ as ê), else its base
  letter; a letter that Unicode names "WITH STROKE", "BAR" or "HOOK" (Ƀ,
  Ŧ), "BARRED", or that ends in "BAR" or "STROKE" (Ʉ, ʉ), as the letter of
  the name without it;
- a decimal digit of any script, as its ASCII digit (٣ as 3);
- a compatibility form that is one character (fullwidth Ａ and （,
  mathematical 𝐀, ℂ, ①), as that character's fallback; never a superscript
  or a subscript, which would change what it says (x² is not x2);
- the minus sign, the hyphen, the prime and the multiplication sign, which
  Unicode does not decompose, as their ASCII forms;
- else ?.

The letter rules take marks off letters only: ≮ is not <.
"""

import itertools
import os
import re
import sys
import unicodedata

HERE = os.path.dirname(os.path.abspath(__file__))
DERIVED_CORE_PROPERTIES = "/usr/share/unicode/DerivedCoreProperties.txt"

MAC_ROMAN = {ord(bytes([b]).decode("mac_roman")): b for b in range(256)}
NO_BREAK_SPACE = MAC_ROMAN[0xA0]
# Compatibility forms kept by their character; superscripts, subscripts,
# fractions and squared forms are not one character of the same meaning.
KEPT_FORMS = {"<wide>", "<narrow>", "<font>", "<small>", "<vertical>", "<compat>", "<noBreak>", "<circle>",
              "<initial>", "<medial>", "<final>", "<isolated>"}
# What Unicode gives no decomposition for, though each is plainly its ASCII
# form.
PLAIN_FORMS = {0x2010: "-", 0x2212: "-", 0x2032: "'", 0x00D7: "x"}
# Hangul's jamo that join the syllable before them, by Unicode's algorithm.
HANGUL_VOWELS = range(0x1161, 0x1176)
HANGUL_TRAILS = range(0x11A8, 0x11C3)

BLOCK = 128
KIND_MAC_ROMAN, KIND_FALLBACK, KIND_NONE = 0, 1, 2


def default_ignorable():
    """Default_Ignorable_Code_Point, from Unicode's derived properties."""
    found = set()
    with open(DERIVED_CORE_PROPERTIES, encoding="utf-8") as f:
        for line in f:
            fields = [field.strip() for field in line.split("#")[0].split(";")]
            if len(fields) < 2 or fields[1] != "Default_Ignorable_Code_Point":
                continue
            first, _, last = fields[0].partition("..")
            found.update(range(int(first, 16), int(last or first, 16) + 1))
    return found


def letter_of_decomposition(char):
    """The Mac Roman byte of a letter's canonical decomposition, keeping the
    most marks that Mac Roman has the letter with; None where there is none."""
    decomposed = unicodedata.normalize("NFD", char)
    base, marks = decomposed[0], decomposed[1:]
    for kept in range(len(marks), -1, -1):
        for subset in itertools.combinations(marks, kept):
            composed = unicodedata.normalize("NFC", base + "".join(subset))
            if len(composed) == 1 and ord(composed) in MAC_ROMAN and composed != char:
                return MAC_ROMAN[ord(composed)]
    return None


def letter_of_name(char):
    """The Mac Roman byte of the plain letter that a letter's name says it is
    drawn from, with a stroke, a bar or a hook; None where there is none."""
    name = unicodedata.name(char, "")
    plain = None
    found = re.match(r"(.* LETTER .+?) WITH (.*)$", name)
    if found and set(found.group(2).split()) & {"STROKE", "BAR", "HOOK"}:
        plain = found.group(1)
    found = re.match(r"(.* LETTER) BARRED (.*)$", name)
    if found:
        plain = found.group(1) + " " + found.group(2)
    found = re.match(r"(.* LETTER \S+) (BAR|STROKE)$", name)
    if found:
        plain = found.group(1)
    if plain is None:
        return None
    try:
        return MAC_ROMAN.get(ord(unicodedata.lookup(plain)))
    except KeyError:
        return None


def fallback(code, ignorable):
    """(kind, byte) for a code point."""
    if code in MAC_ROMAN:
        return KIND_MAC_ROMAN, MAC_ROMAN[code]
    if 0xD800 <= code <= 0xDFFF:
        return KIND_FALLBACK, ord("?")
    if code in ignorable:
        return KIND_NONE, 0
    char = chr(code)
    category = unicodedata.category(char)
    decomposition = unicodedata.decomposition(char)
    if category == "Zs":
        return KIND_FALLBACK, NO_BREAK_SPACE if decomposition.startswith("<noBreak>") else ord(" ")
    if category.startswith("M"):
        return KIND_NONE, 0
    if category == "Nd":
        return KIND_FALLBACK, ord(str(unicodedata.decimal(char)))
    if category.startswith("L"):
        byte = letter_of_decomposition(char)
        if byte is None:
            byte = letter_of_name(char)
        if byte is not None:
            return KIND_FALLBACK, byte
    if code in PLAIN_FORMS:
        return KIND_FALLBACK, ord(PLAIN_FORMS[code])
    if decomposition.split(" ")[0] in KEPT_FORMS:
        compatible = unicodedata.normalize("NFKC", char)
        if len(compatible) == 1 and compatible != char:
            kind, byte = fallback(ord(compatible), ignorable)
            if kind != KIND_NONE:
                return KIND_FALLBACK, byte
    return KIND_FALLBACK, ord("?")


def canonical_decompositions():
    """{code point: its one-level canonical decomposition}."""
    found = {}
    for code in range(0x110000):
        mapping = unicodedata.decomposition(chr(code))
        if mapping and not mapping.startswith("<"):
            found[code] = [int(part, 16) for part in mapping.split()]
    return found


def primary_composites(decompositions):
    """{(first, second): composite}: the pairs that canonical composition
    joins, which leaves out the composition exclusions."""
    pairs = {}
    for code, parts in decompositions.items():
        if len(parts) == 2 and unicodedata.normalize("NFC", chr(parts[0]) + chr(parts[1])) == chr(code):
            pairs[(parts[0], parts[1])] = code
    return pairs


def starts_anew(code, seconds):
    """Whether normalization to NFC can begin afresh before this code point:
    it combines with nothing before it (its combining class is 0 and it is
    no composite's second part) and stays as it is."""
    if code in HANGUL_VOWELS or code in HANGUL_TRAILS or code in seconds:
        return False
    if 0xD800 <= code <= 0xDFFF:
        return True
    char = chr(code)
    return unicodedata.combining(char) == 0 and unicodedata.normalize("NFC", char) == char


# Characters that a message names by their code point: marks, which would
# sit on what comes before them, and those with no glyph of their own.
NAMED_BY_CODE_POINT = {"Mn", "Mc", "Me", "Cc", "Cf", "Cn", "Cs", "Zs", "Zl", "Zp"}


def named_by_code_point(code, ignorable):
    return code in ignorable or unicodedata.category(chr(code)) in NAMED_BY_CODE_POINT


def strong_direction(code):
    """1 for a character written left to right, 2 right to left (Unicode's
    bidirectional classes L, and R and AL), 0 for any other."""
    direction = unicodedata.bidirectional(chr(code))
    return 1 if direction == "L" else 2 if direction in ("R", "AL") else 0


def letter_entries(ignorable, seconds):
    entries = []
    for code in range(0x110000):
        kind, byte = fallback(code, ignorable)
        entries.append(byte | kind << 8 | (1 << 10 if starts_anew(code, seconds) else 0) |
                       (1 << 11 if named_by_code_point(code, ignorable) else 0) | strong_direction(code) << 12)
    return entries


def write_header(out):
    ignorable = default_ignorable()
    decompositions = canonical_decompositions()
    pairs = primary_composites(decompositions)
    seconds = {second for (_, second) in pairs}
    entries = letter_entries(ignorable, seconds)
    blocks, block_of = {}, []
    for start in range(0, 0x110000, BLOCK):
        block_of.append(blocks.setdefault(tuple(entries[start:start + BLOCK]), len(blocks)))
    assert len(blocks) <= 256

    out.write("// Made by make_tables.py from Unicode %s's data; do not edit.\n" % unicodedata.unidata_version)
    out.write("#pragma once\n\n#include <cstdint>\n\n// clang-format off\n")
    out.write("// What each code point is written as: kLetters[kLetterBlockOf[code >> 7]][code & 127].\n"
              "// Bits 0-7 a byte: Mac Roman's own for the character, or the fallback of\n"
              "// one it lacks; bits 8-9 which (0 Mac Roman's, 1 a fallback, 2 none at all);\n"
              "// bit 10 set where normalization begins afresh before it; bit 11 set for\n"
              "// one that a message names by its code point; bits 12-13 its direction\n"
              "// (1 left to right, 2 right to left, 0 neither).\n")
    out.write("constexpr std::uint8_t kLetterBlockOf[%d] = {\n" % len(block_of))
    for row in range(0, len(block_of), 32):
        out.write("    " + ",".join(str(b) for b in block_of[row:row + 32]) + ",\n")
    out.write("};\n")
    out.write("constexpr std::uint16_t kLetters[%d][%d] = {\n" % (len(blocks), BLOCK))
    for block in blocks:
        out.write("    {")
        out.write(",".join("0x%X" % e for e in block))
        out.write("},\n")
    out.write("};\n\n")

    out.write("// Canonical combining classes other than 0, in code order.\n")
    out.write("struct CombiningClass {\n    std::uint32_t code;\n    std::uint8_t combining_class;\n};\n")
    classes = [(c, unicodedata.combining(chr(c))) for c in range(0x110000) if unicodedata.combining(chr(c))]
    out.write("constexpr CombiningClass kCombiningClasses[%d] = {\n" % len(classes))
    for row in range(0, len(classes), 8):
        out.write("    " + " ".join("{0x%X, %d}," % pair for pair in classes[row:row + 8]) + "\n")
    out.write("};\n\n")

    out.write("// The full canonical decomposition of each code point that has one, in code\n"
              "// order: `size` code points of kDecompositionParts from `first` (Hangul\n"
              "// syllables, which decompose by Unicode's algorithm, are not here).\n")
    out.write("struct Decomposition {\n    std::uint32_t code;\n    std::uint16_t first;\n"
              "    std::uint8_t size;\n};\n")
    parts, rows = [], []
    for code in sorted(decompositions):
        full = [ord(c) for c in unicodedata.normalize("NFD", chr(code))]
        rows.append((code, len(parts), len(full)))
        parts.extend(full)
    out.write("constexpr Decomposition kDecompositions[%d] = {\n" % len(rows))
    for row in range(0, len(rows), 6):
        out.write("    " + " ".join("{0x%X, %d, %d}," % r for r in rows[row:row + 6]) + "\n")
    out.write("};\n")
    out.write("constexpr std::uint32_t kDecompositionParts[%d] = {\n" % len(parts))
    for row in range(0, len(parts), 12):
        out.write("    " + ", ".join("0x%X" % p for p in parts[row:row + 12]) + ",\n")
    out.write("};\n\n")

    out.write("// The pairs that canonical composition joins, ordered by first and second.\n")
    out.write("struct Composition {\n    std::uint32_t first;\n    std::uint32_t second;\n"
              "    std::uint32_t composite;\n};\n")
    out.write("constexpr Composition kCompositions[%d] = {\n" % len(pairs))
    ordered = sorted(pairs.items())
    for row in range(0, len(ordered), 4):
        out.write("    " + " ".join("{0x%X, 0x%X, 0x%X}," % (a, b, c) for (a, b), c in ordered[row:row + 4]) + "\n")
    out.write("};\n\n")

    out.write("// The character of each of Mac Roman's bytes 128 to 255.\n")
    out.write("constexpr std::uint16_t kMacRomanHigh[128] = {\n")
    high = [ord(bytes([b]).decode("mac_roman")) for b in range(0x80, 0x100)]
    for row in range(0, 128, 8):
        out.write("    " + ", ".join("0x%04X" % c for c in high[row:row + 8]) + ",\n")
    out.write("};\n\n")

    windows = [bytes([b]).decode("cp1252", errors="ignore") for b in range(0x80, 0xA0)]
    out.write("// Windows-1252's bytes 0x80 to 0x9F; 0 where a byte is no character.\n")
    out.write("constexpr std::uint16_t kWindows1252High[32] = {\n")
    for row in range(0, 32, 8):
        out.write("    " + ", ".join("0x%04X" % (ord(c) if c else 0) for c in windows[row:row + 8]) + ",\n")
    out.write("};\n// clang-format on\n")


def main():
    with open(os.path.join(HERE, "unicode_tables.h"), "w", encoding="utf-8") as out:
        write_header(out)
    return 0


if __name__ == "__main__":
    sys.exit(main())

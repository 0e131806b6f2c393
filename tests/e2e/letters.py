"""Texts as users save them (UTF-8 with a mark or none, UTF-16 either way
round, with a mark or none, Windows-1252), and what the page and the drop
targets must make of each, worked out here from Python's own codecs and
Unicode's data, never from the program's tables:

- the text as Python decodes it, each run of bytes that is no character a
  U+FFFD, up to its first Ctrl-Z, its line ends (CR LF, a lone CR, LF,
  U+2029) single line feeds, in canonical composition (NFC);
- each character Mac Roman has (Python's mac_roman codec, made from the
  mapping Unicode publishes) as the console program writes that byte; each it
  lacks as RTF's \\uN (a character past U+FFFF as its UTF-16 pair) with the
  fallback the rule below gives, or RTF's own word for it;
- the line a drop target writes, and the words of the page's row.

The fallback, for a reader without Unicode: none for a default-ignorable
character (Unicode's DerivedCoreProperties, from Debian's unicode-data) or a
combining mark; a space for a space separator, Mac Roman's no-break space for
one that does not break; for a letter, the Mac Roman letter of its canonical
decomposition with the most of its marks, else the letter its name says it is
drawn from with a stroke, a bar or a hook; for a decimal digit, its ASCII
digit; for a compatibility form of one character other than a superscript, a
subscript, a fraction or a square, that character's; the ASCII form of the
minus sign, the hyphen, the prime and the multiplication sign; else ?. A
fallback that RTF would read as a control symbol ({, }, \\) is written as its
hex escape.

A paragraph whose first character of a direction (Unicode's bidirectional
classes L, R and AL) runs right to left is written as one from there to its
end: \\rtlpar\\qr\\rtlch before that character, \\pard\\ltrch after its \\par.

A text that looked like UTF-8 but has bytes that are not keeps UTF-8 where
those bytes are no more than half the bytes of its UTF-8 characters beyond
ASCII: each is read in Windows-1252. Where all its bytes beyond ASCII are
such, it is Windows-1252; else it is read again, as Windows-1252."""

import codecs
import itertools
import re
import unicodedata

DERIVED_CORE_PROPERTIES = "/usr/share/unicode/DerivedCoreProperties.txt"


def _default_ignorable():
    found = set()
    with open(DERIVED_CORE_PROPERTIES, encoding="utf-8") as f:
        for line in f:
            fields = [field.strip() for field in line.split("#")[0].split(";")]
            if len(fields) >= 2 and fields[1] == "Default_Ignorable_Code_Point":
                first, _, last = fields[0].partition("..")
                found.update(range(int(first, 16), int(last or first, 16) + 1))
    return found


IGNORABLE = _default_ignorable()
NO_BREAK_SPACE = b"\xca"
TIMES_LIKE_FORMS = ("<super>", "<sub>", "<fraction>", "<square>")
PLAIN = {"\u2010": b"-", "\u2212": b"-", "\u2032": b"'", "\u00d7": b"x"}


def in_mac_roman(char):
    try:
        return char.encode("mac_roman")
    except UnicodeEncodeError:
        return None


def letter_of_marks(char):
    base, marks = unicodedata.normalize("NFD", char)[0], unicodedata.normalize("NFD", char)[1:]
    for kept in range(len(marks), -1, -1):
        for subset in itertools.combinations(marks, kept):
            composed = unicodedata.normalize("NFC", base + "".join(subset))
            if len(composed) == 1 and composed != char and in_mac_roman(composed):
                return in_mac_roman(composed)
    return None


def letter_of_name(char):
    name = unicodedata.name(char, "")
    with_part = re.fullmatch(r"(.* LETTER .+?) WITH (.*)", name)
    barred = re.fullmatch(r"(.* LETTER) BARRED (.*)", name)
    ends_barred = re.fullmatch(r"(.* LETTER \S+) (?:BAR|STROKE)", name)
    if with_part and {"STROKE", "BAR", "HOOK"} & set(with_part.group(2).split()):
        plain = with_part.group(1)
    elif barred:
        plain = barred.group(1) + " " + barred.group(2)
    elif ends_barred:
        plain = ends_barred.group(1)
    else:
        return None
    try:
        return in_mac_roman(unicodedata.lookup(plain))
    except KeyError:
        return None


def fallback(char):
    """The Mac Roman bytes a reader without Unicode shows for a character
    Mac Roman lacks: b"" for none."""
    category = unicodedata.category(char)
    if ord(char) in IGNORABLE or category.startswith("M"):
        return b""
    decomposition = unicodedata.decomposition(char)
    if category == "Zs":
        return NO_BREAK_SPACE if decomposition.startswith("<noBreak>") else b" "
    if category == "Nd":
        return str(unicodedata.decimal(char)).encode("ascii")
    if category.startswith("L"):
        found = letter_of_marks(char) or letter_of_name(char)
        if found:
            return found
    if char in PLAIN:
        return PLAIN[char]
    if decomposition.startswith("<") and decomposition.split(" ")[0] not in TIMES_LIKE_FORMS:
        compatible = unicodedata.normalize("NFKC", char)
        if len(compatible) == 1 and compatible != char:
            found = in_mac_roman(compatible) or fallback(compatible)
            if found:
                return found
    return b"?"


CONTROL_WORDS = {0x09: b"\\tab ", 0x0A: b"\r\n\\par ", 0x0C: b"\\page ", 0x5C: b"\\\\", 0x7B: b"\\{", 0x7D: b"\\}"}
RTF_WORDS = {"\u00ad": b"\\-", "\u2011": b"\\_", "\u2028": b"\\line "}


def byte_rtf(byte):
    if byte in CONTROL_WORDS:
        return CONTROL_WORDS[byte]
    return bytes([byte]) if 32 <= byte <= 127 else b"\\'%02X" % byte


def unit(number):
    return b"%d" % (number if number < 0x8000 else number - 0x10000)


# What stands in the text read for a run of bytes that is no character: a
# lone surrogate, which no text decoded holds. Its document has U+FFFD there.
BROKEN = "\ud800"


def char_rtf(char):
    """A character of the text as its document has it."""
    if char == BROKEN:
        return b"\\u-3 ?"
    held = in_mac_roman(char)
    if held:
        return byte_rtf(held[0])
    if char in RTF_WORDS:
        return RTF_WORDS[char]
    code, shown = ord(char), fallback(char)
    hex_escaped = {b"{": b"\\'7B", b"}": b"\\'7D", b"\\": b"\\'5C"}
    after = b"" if not shown else b" " + hex_escaped.get(shown, byte_rtf(shown[0]))
    if code <= 0xFFFF:
        return b"\\u" + unit(code) + after if shown else b"{\\uc0\\u" + unit(code) + b"}"
    high, low = 0xD800 + ((code - 0x10000) >> 10), 0xDC00 + ((code - 0x10000) & 0x3FF)
    if not shown:
        return b"{\\uc0\\u" + unit(high) + b"\\u" + unit(low) + b"}"
    return b"{\\uc0\\u" + unit(high) + b"}\\u" + unit(low) + after


class Broken:
    """Where the bytes that are no character were, as Python's decoder finds
    them: each run a U+FFFD."""

    def __init__(self):
        self.runs = []

    def __call__(self, error):
        self.runs.append((error.start, error.end))
        return BROKEN, error.end


def decoded(data, codec):
    broken = Broken()
    name = "scrivlet-letters-%d" % id(broken)
    codecs.register_error(name, broken)
    return data.decode(codec, errors=name), broken.runs


def utf16_by_zeros(data):
    units = len(data) // 2
    if units == 0:
        return None
    zeros = [sum(1 for i in range(at, 2 * units, 2) if data[i] == 0) for at in (0, 1)]
    for at in (0, 1):
        if 2 * zeros[at] > units and 10 * zeros[1 - at] < units:
            return "utf-16-be" if at == 0 else "utf-16-le"
    return None


UTF8_LENGTHS = [(0xC2, 0xDF, 2), (0xE0, 0xEF, 3), (0xF0, 0xF4, 4)]


def utf8_length(lead):
    return next((n for low, high, n in UTF8_LENGTHS if low <= lead <= high), 0)


def utf8_with_strays(body, fallback_codec):
    """UTF-8 where it is, each byte that is not a stray read in the fallback
    (a byte it has no character for being no character at all); a
    character cut by the text's end, after bytes beyond ASCII and no stray,
    bytes that are no character. Returns the characters, the strays, the
    first stray's place (byte, character) or None, and the runs of bytes
    that are no character."""
    chars, strays, first, runs, i = [], 0, None, [], 0
    while i < len(body):
        b = body[i]
        n = 1 if b < 0x80 else utf8_length(b)
        try:
            chars.append(body[i:i + n].decode("utf-8") if n else None)
        except UnicodeDecodeError:
            chars.append(None)
        if chars[-1] is not None and len(chars[-1]) == 1:
            i += n
            continue
        chars.pop()
        cut = n and i + n > len(body)
        if cut:
            try:
                body[i:].decode("utf-8")
            except UnicodeDecodeError as error:
                cut = error.reason == "unexpected end of data"
        if cut and first is None and any(x >= 0x80 for x in body[:i]):
            runs.append((i, len(body)))
            chars.append(BROKEN)
            break
        if first is None:
            first = (i, len(chars))
        stray, size = fallback_character(body, i, fallback_codec)
        if stray:
            chars.append(stray)
            strays += size
        else:
            runs.append((i, i + size))
            chars.append(BROKEN)
        i += size
    return "".join(chars), strays, first, runs


def fallback_character(body, i, codec):
    """The fallback's character at body[i], and its bytes: a lead byte of a
    code page of pairs takes the byte after it, where that could go on it;
    the character is empty where the bytes are none."""
    try:
        return body[i:i + 1].decode(codec), 1
    except UnicodeDecodeError as error:
        if error.reason != "incomplete multibyte sequence" or i + 1 >= len(body) or body[i + 1] < 0x40:
            return "", 1
    try:
        return body[i:i + 2].decode(codec), 2
    except UnicodeDecodeError:
        return "", 2


def line_of(text, at):
    """The line of text[at], from 1: CR LF, a lone CR, LF and U+2029 end one."""
    before = text[:at]
    return 1 + before.count("\n") + before.count("\r") - before.count("\r\n") + before.count("\u2029")


def read_as_saved(data, fallback_codec="cp1252", reading="as-saved"):
    """(text, how): the text as read, and what a reader of it is told."""
    how = {"encoding": None, "found": None, "at": None, "line": None, "strays": 0, "beyond_ascii": False,
           "ctrl_z": None, "after": 0}
    codec, start = "utf-8", 0
    if reading == "windows-1252":
        codec, how["found"] = "cp1252", "asked"
    elif data.startswith(b"\xef\xbb\xbf"):
        start, how["found"] = 3, "mark" if reading == "as-saved" else "asked"
    elif reading == "utf-8":
        how["found"] = "asked"
    elif data[:2] in (b"\xff\xfe", b"\xfe\xff"):
        codec, start, how["found"] = "utf-16-le" if data[0] == 0xFF else "utf-16-be", 2, "mark"
    elif utf16_by_zeros(data):
        codec, how["found"] = utf16_by_zeros(data), "zeros"
    utf16 = codec.startswith("utf-16")
    # The text ends at its first Ctrl-Z.
    end = len(data)
    for at in range(start, len(data) - (1 if utf16 else 0), 2 if utf16 else 1):
        unit_bytes = data[at:at + 2] if utf16 else data[at:at + 1]
        if unit_bytes in (b"\x1a", b"\x1a\x00" if codec == "utf-16-le" else b"\x00\x1a"):
            end, how["ctrl_z"], how["after"] = at, at, len(data) - at - len(unit_bytes)
            break
    body = data[start:end]
    if how["found"] is None:
        text, strays, first, runs = utf8_with_strays(body, fallback_codec)
        high = sum(1 for b in body if b >= 0x80)
        utf8 = high - strays - sum(b - a for a, b in runs)
        how["found"] = "utf-8"
        if first is not None:
            how["at"], how["line"], how["strays"] = start + first[0], line_of(text, first[1]), strays
            if utf8 <= 0:
                how["found"], codec = "not utf-8", fallback_codec
            elif 2 * strays > utf8:
                how["found"], codec = "contradicted", fallback_codec
                text, runs = decoded(body, codec)
            else:
                how["found"] = "strays"
    else:
        text, runs = decoded(body, codec)
    how["encoding"] = codec
    how["broken"] = [(start + a, start + b) for a, b in runs]
    how["broken_line"] = line_of(text, text.index(BROKEN)) if BROKEN in text else None
    how["ctrl_z_line"] = line_of(text, len(text))
    how["beyond_ascii"] = any(b >= 0x80 for b in body) if not utf16 else any(ord(c) >= 0x80 for c in text)
    text = text.replace("\r\n", "\n").replace("\r", "\n").replace("\u2029", "\n")
    return unicodedata.normalize("NFC", text), how


def body_of_text(text):
    """The body of the text's document: each paragraph whose first character
    of a direction runs right to left written as one from there to its end."""
    out, direction = [], None
    for char in text:
        if char == "\n":
            out.append(char_rtf(char))
            if direction == "R":
                out.append(b"\\pard\\ltrch ")
            direction = None
            continue
        if direction is None:
            strong = unicodedata.bidirectional(char)
            if strong in ("R", "AL"):
                out.append(b"\\rtlpar\\qr\\rtlch ")
                direction = "R"
            elif strong == "L":
                direction = "L"
        out.append(char_rtf(char))
    return b"".join(out)


def grouped(count):
    return "{:,}".format(count)


def shown(char):
    """A character as a message names it: itself, or its code point where it
    would sit on what comes before it or has no glyph of its own."""
    named = ord(char) in IGNORABLE or unicodedata.category(char) in ("Mn", "Mc", "Me", "Cc", "Cf", "Cn", "Zs", "Zl",
                                                                     "Zp")
    return "U+%04X" % ord(char) if named else char


def fallback_shown(char):
    found = fallback(char)
    if not found:
        return "none"
    return {b" ": "space", NO_BREAK_SPACE: "no-break space"}.get(found, found.decode("mac_roman"))


ENCODING_NAMES = {"utf-8": "UTF-8", "utf-16-le": "UTF-16 LE", "utf-16-be": "UTF-16 BE", "cp1252": "Windows-1252"}


def notes(how, code_page_name=None, face="drop"):
    """The notes a drop target writes after "NAME: " (face "drop"), or the
    page and scrivlet-utf8 ("convert"), each a thing to act on."""
    fallback = code_page_name or ENCODING_NAMES[how["encoding"]]
    save = "save the text as UTF-8 and %s it again" % ("drop" if face == "drop" else "convert")
    said = []
    found = how["found"]
    if found == "zeros":
        said.append("read as %s, which it looks like, though it does not say so; if its document looks wrong, %s"
                    % (ENCODING_NAMES[how["encoding"]], save))
    elif found == "not utf-8":
        said.append("not saved as UTF-8 (line %s is not), so read as %s; if letters look wrong, %s"
                    % (grouped(how["line"]), fallback, save))
    elif found == "contradicted":
        said.append("mostly not UTF-8 (from line %s on), so read as %s; if letters look wrong, %s"
                    % (grouped(how["line"]), fallback, save))
    elif found == "strays":
        stray_name = code_page_name or "Windows-1252"
        if how["strays"] == 1:
            said.append("read as UTF-8 but for one byte on line %s, read as %s; check the letter there"
                        % (grouped(how["line"]), stray_name))
        else:
            said.append("read as UTF-8 but for %s bytes from line %s on, read as %s; check the letters there"
                        % (grouped(how["strays"]), grouped(how["line"]), stray_name))
    if how["after"]:
        said.append("the text ends at a Ctrl-Z on line %s, as old programs ended a text; %s left out" % (
            grouped(how["ctrl_z_line"]),
            "the byte after it is" if how["after"] == 1 else "the %s bytes after it are" % grouped(how["after"])))
    broken = sum(b - a for a, b in how["broken"])
    if broken == 1:
        said.append("a byte on line %s is no character, and is written as \ufffd" % grouped(how["broken_line"]))
    elif broken:
        said.append("%s bytes are no character (the first on line %s), and are written as \ufffd"
                    % (grouped(broken), grouped(how["broken_line"])))
    return said


def details(text):
    """The page's details: a heading, and each character Mac Roman lacks
    that the document keeps as Unicode with its count and fallback; None
    where there are none."""
    kept = [c for c in text if not in_mac_roman(c) and c not in RTF_WORDS and c != BROKEN]
    if not kept:
        return None
    order = list(dict.fromkeys(kept))
    items = ["%s%s (%s)" % (shown(c), " \u00d7" + grouped(kept.count(c)) if kept.count(c) > 1 else "",
                            fallback_shown(c)) for c in order[:10]]
    if len(order) > 10:
        items.append("and %s more" % grouped(len(order) - 10))
    heading = "%s, kept as Unicode, and what a reader without Unicode shows of each" % (
        "1 character Mac Roman lacks" if len(kept) == 1 else "%s characters Mac Roman lacks" % grouped(len(kept)))
    return heading, items


# Each text: a name, and its bytes.
def texts():
    rows = []

    def utf8(name, text, mark=False):
        rows.append((name, (b"\xef\xbb\xbf" if mark else b"") + text.encode("utf-8")))

    utf8("french.txt", "Chère Madame Dupré, « guillemets\u202f» — 5 €, 10\u2009000\r\n")
    utf8("german.txt", "Grüße aus Köln, Straße\r\n")
    utf8("polish.txt", "Zażółć gęślą jaźń — Łódź\r\n")
    utf8("czech.txt", "Příliš žluťoučký kůň úpěl ďábelské ódy\r\n")
    utf8("greek.txt", "Ελληνικά: ξεσκεπάζω την ψυχοφθόρα βδελυγμία;\r\n")
    utf8("russian.txt", "Съешь же ещё этих мягких французских булок\r\n")
    utf8("japanese.txt", "日本語のテキスト、ｶﾀｶﾅ と ＡＢＣ\r\n")
    utf8("emoji.txt", "ok 😀 done ❤\ufe0f 👍🏽\n")
    utf8("marks.txt", "Cafe\u0301 cre\u0300me, Zoe\u0308, \u212b, \u037e, Ấ\r\n")
    utf8("vietnamese.txt", "Tiếng Việt có dấu: Người ta học được điều đó\r\n")
    utf8("hebrew.txt", "שלום עולם\r\n")
    utf8("arabic.txt", "مرحبا بالعالم\r\n")
    utf8("invisible.txt", "soft\u00adhyphen non\u2011breaking zero\u200bwidth line\u2028separator\u2029next\r\n")
    utf8("rtf-words.txt", "soft\u00adhyphen non\u2011breaking line\u2028separator\r\n")
    utf8("replacement.txt", "a \ufffd saved as such\r\n")
    utf8("lookalikes.txt", "Ƀƀ ȻȺŦĐđħ ＡＢ（１） 𝐀ℂ −x′ x² ≮ ①\r\n")
    utf8("dashes.txt", "‘single’ “double” – en — em … €\n")
    utf8("marked.txt", "plain ASCII after a mark\r\n", mark=True)
    utf8("ctrl-z.txt", "before é\r\n\x1aafter Ctrl-Z: Łódź\r\n")
    utf8("ctrl-z-last.txt", "a text that ends as old editors end one\r\n\x1a")
    utf8("many.txt", "Ł" * 12 + "žşő" + "ĀĂĄĆĈĊČĎĒĔĖ" + "ź" * 1234 + "\r\n")
    # ASCII after characters of other scripts, and after a mark that joins
    # the letter before it.
    utf8("ascii-after.txt", "5 € — nai\u0308ve, Жук and Ελλάδα then plain\r\n")
    russian = "Съешь же ещё этих мягких французских булок, да выпей чаю. "
    utf8("cyrillic-69k.txt", russian * 640 + "end\r\n")
    # Marked texts longer than the first page: every byte kept each time the
    # decoding goes on.
    utf8("marked-long.txt", "x" * 5000 + "END\r\n", mark=True)
    utf8("russian-marked.txt", (russian + "\r\n") * 2700, mark=True)
    chinese = "中文的文字由汉字写成，每一个字都有它的意思。"
    rows.append(("chinese16.txt", b"\xff\xfe" + ((chinese + "\r\n") * 41000).encode("utf-16-le")))
    # Composition: conjoining jamo into syllables; a long run of marks kept
    # whole and in order; a letter whose marks decompose far.
    utf8("jamo.txt", "\u1112\u1161\u11ab\u1100\u1173\u11af\r\n")
    utf8("long-marks.txt", "a" + "\u0316" * 31 + "\u0301 end\r\n")
    utf8("alternating-marks.txt", "e" + "\u0323\u0302" * 40 + " end\r\n")
    utf8("far-marks.txt", "\u1f82" + "\ufb2c" * 31 + " end\r\n")
    letter = "Chère Łódź 日本語 😀\r\nsecond\r\n"
    rows.append(("utf16le.txt", b"\xff\xfe" + letter.encode("utf-16-le")))
    rows.append(("utf16be.txt", b"\xfe\xff" + letter.replace("\r\n", "\n").encode("utf-16-be")))
    rows.append(("utf16-unmarked.txt", "Hello, world\r\nsecond line\r\n".encode("utf-16-le")))
    rows.append(("utf16-pairs.txt", b"\xfe\xff" + "\U0001F3FF\U0010FFFF".encode("utf-16-be") + b"\xd8\x3d"))
    rows.append(("utf16le-pairs.txt", b"\xff\xfe" + "\U0001F3FF\U0010FFFF".encode("utf-16-le") + b"\x3d\xd8"))
    rows.append(("odd16.txt", b"\xfe\xff" + "Chère\r\n".encode("utf-16-be") + b"\x00"))
    rows.append(("odd16le.txt", b"\xff\xfe" + "Chère\r\n".encode("utf-16-le") + b"\x41"))
    rows.append(("mac-lines.txt", b"classic\rMac\rline ends\r"))
    rows.append(("cr-before-lf.txt", b"\nhello\r"))
    rows.append(("broken.txt", "café ".encode("utf-8") + b"\xe9t\xe9\r\n"))
    # Either side of the rule for stray bytes: as many as half the bytes of
    # the UTF-8 letters, each read as Windows-1252 in a text kept as UTF-8;
    # one more, and the whole text is read as Windows-1252.
    rows.append(("strays-half.txt", "Café crème\r\n".encode("utf-8") + b"pasted \x93quoted\x94\r\n"))
    rows.append(("strays-most.txt", "Café crème\r\n".encode("utf-8") + b"pasted \x93quoted\x94 \x85\r\n"))
    rows.append(("cut-short.txt", "café au lait, à Łódź".encode("utf-8")[:-1]))
    rows.append(("cut-ascii.txt", b"plain until the last byte \xe9"))
    rows.append(("invalid-marked.txt", b"\xef\xbb\xbf" + "é ab ".encode("utf-8") + b"\xe9 cd\xe9"))
    rows.append(("windows.txt", "Chère €5 — “quoted”".encode("cp1252") + b" \x81\x8d end\r\n"))
    rows.append(("ascii.txt", b"plain ASCII, {braces} and\ttabs\r\n"))
    rows.append(("empty.txt", b""))
    return rows


def expected(name, data, fallback_codec="cp1252", code_page_name=None, face="drop"):
    """The document's body, and the notes a drop target writes for it."""
    text, how = read_as_saved(data, fallback_codec)
    return body_of_text(text), notes(how, code_page_name, face)


def page_lines(name, data):
    """What the page's converter says of the text: its notes, then its
    details."""
    text, how = read_as_saved(data)
    lines = ["note: " + note for note in notes(how, face="convert")]
    found = details(text)
    if found:
        lines += ["details: " + found[0]] + ["kept: " + item for item in found[1]]
    return lines


if __name__ == "__main__":
    # `letters.py FOLDER`: each text into FOLDER, with NAME.body, its
    # document's body, and NAME.said, the page row's words, beside it.
    import os
    import sys
    for name, data in texts():
        body, _ = expected(name, data)
        said = "".join(line + "\n" for line in page_lines(name, data)).encode("utf-8")
        for suffix, content in (("", data), (".body", body), (".said", said)):
            with open(os.path.join(sys.argv[1], name + suffix), "wb") as f:
                f.write(content)

"""Texts as users save them (UTF-8, with a mark or none, UTF-16 either way
round, Windows-1252), what the drop targets must make of each, worked out
here from Python's own codecs: each character as its Mac Roman byte
(Python's mac_roman codec, made from the mapping Unicode publishes); one
Mac Roman lacks as its letter without its marks where that letter is in
Mac Roman, a few stroked letters as their plain ones, else as ?; and the
line a drop target writes where it replaced characters, or read a file
otherwise than it looked."""

import unicodedata

STROKED = {"Ł": "L", "ł": "l", "Đ": "D", "đ": "d", "Ħ": "H", "ħ": "h", "Ŧ": "T", "ŧ": "t", "ƀ": "b", "Ɨ": "I",
           "ɨ": "i", "Ƶ": "Z", "ƶ": "z", "Ǥ": "G", "ǥ": "g", "Ɉ": "J", "ɉ": "j", "Ɍ": "R", "ɍ": "r", "Ɏ": "Y",
           "ɏ": "y", "Ꝁ": "K", "ꝁ": "k"}


def likeness(char):
    """The Mac Roman byte of a letter's likeness, or None."""
    if not unicodedata.category(char).startswith("L"):
        return None
    base = STROKED.get(char)
    if base is None:
        decomposed = unicodedata.normalize("NFD", char)
        base = "".join(c for c in decomposed if unicodedata.category(c) != "Mn")
        if decomposed == char or len(base) != 1:
            return None
    try:
        return base.encode("mac_roman")
    except UnicodeEncodeError:
        return None


def mac_roman(text):
    """Mac Roman bytes of `text`, and the characters written as a likeness
    and as ?."""
    out, alike, missing = bytearray(), "", ""
    for char in text:
        try:
            out += char.encode("mac_roman")
            continue
        except UnicodeEncodeError:
            pass
        byte = likeness(char)
        if byte is not None:
            out += byte
            alike += char
        else:
            out += b"?"
            missing += char
    return bytes(out), alike, missing


def replaced_words(alike, missing):
    """What the line says of the characters replaced."""
    count = len(alike) + len(missing)
    if count == 0:
        return ""
    said = "; %d character%s Mac Roman lacks %s" % (count, "" if count == 1 else "s", "was" if count == 1 else "were")
    if not alike:
        return said + " written as ?: " + missing
    if not missing:
        return said + " written as a likeness: " + alike
    return said + " replaced, %d by a likeness (%s) and %d by ? (%s)" % (len(alike), alike, len(missing), missing)


# Each text: a name, its bytes, the characters it is read as, how it is
# read, and what the line adds after that.
def texts():
    rows = []

    def utf8(name, text, mark=False):
        rows.append((name, (b"\xef\xbb\xbf" if mark else b"") + text.encode("utf-8"), text, "UTF-8", ""))

    utf8("french.txt", "Chère Madame Dupré, “guillemets” — 5 €\r\n")
    utf8("german.txt", "Grüße aus Köln, Straße\r\n")
    utf8("polish.txt", "Zażółć gęślą jaźń, Łódź\r\n")
    utf8("czech.txt", "Příliš žluťoučký kůň úpěl\r\n")
    utf8("greek.txt", "Ελληνικά\r\n")
    utf8("japanese.txt", "日本語のテキスト\r\n")
    utf8("emoji.txt", "ok 😀 done\n")
    utf8("dashes.txt", "‘single’ “double” – en — em … €\n")
    utf8("marked.txt", "plain ASCII after a mark\r\n", mark=True)
    utf8("ctrl-z.txt", "Chère\r\n\x1aafter Ctrl-Z: Łódź\r\n")
    utf8("letter.txt", "Chère Madame Dupré, “quotes”, €5, Łódź, 日本語\r\n", mark=True)
    letter = "Chère Łódź 日本語\r\nsecond\r\n"
    rows.append(("utf16le.txt", b"\xff\xfe" + letter.encode("utf-16-le"), letter, "UTF-16", ""))
    rows.append(("utf16be.txt", b"\xfe\xff" + letter.replace("\r\n", "\n").encode("utf-16-be"),
                 letter.replace("\r\n", "\n"), "UTF-16", ""))
    rows.append(("odd16.txt", b"\xfe\xff" + "Chère\r\n".encode("utf-16-be") + b"\x00", "Chère\r\n", "UTF-16",
                 "; its last byte was not a character"))
    broken = "café ".encode("utf-8") + b"\xe9t\xe9\r\n"
    rows.append(("broken.txt", broken, broken.decode("cp1252"), "fallback", ""))
    windows = "Chère €5 — “quoted”".encode("cp1252") + b" \x81\x8d end\r\n"
    rows.append(("windows.txt", windows, None, "Windows-1252", "; 2 characters Mac Roman lacks were written as ?: "
                 "\\x81\\x8D"))
    rows.append(("ascii.txt", b"plain ASCII, {braces} and\ttabs\r\n", None, "as written", ""))
    rows.append(("empty.txt", b"", None, "as written", ""))
    return rows


def said(row):
    """The words the page's row shows of how the file was read."""
    body, words = expected(row)
    return words if words is not None else "read as " + ("written" if row[3] == "as written" else row[3])


def expected(row):
    """The Mac Roman bytes the document is made of, and the line's words
    after the file's name (None where there is no line)."""
    name, data, text, how, extra = row
    if how == "as written":
        return data, None
    if how == "Windows-1252":
        text = data.replace(b"\x81", b"?").replace(b"\x8d", b"?").decode("cp1252")
        body, alike, missing = mac_roman(text)
        return body, "read as Windows-1252" + extra
    body, _, _ = mac_roman(text)
    # A Ctrl-Z ends the text: what follows it is neither written nor counted.
    _, alike, missing = mac_roman(text.split("\x1a", 1)[0])
    words = replaced_words(alike, missing)
    if how == "fallback":
        at = next(i for i in range(len(data)) if not _utf8_prefix_ok(data[:i + 1]))
        return body, ("not UTF-8 throughout (byte %d is no part of a character), so read as Windows-1252" % (at + 1)
                      + words)
    if not words and not extra:
        return body, None
    return body, "read as " + how + extra + words


def _utf8_prefix_ok(data):
    try:
        data.decode("utf-8")
        return True
    except UnicodeDecodeError as error:
        return error.reason == "unexpected end of data"


if __name__ == "__main__":
    # `letters.py FOLDER`: each text into FOLDER, with NAME.mac, its Mac
    # Roman bytes, and NAME.said, the row's words, beside it.
    import os
    import sys
    for row in texts():
        body, _ = expected(row)
        for suffix, content in (("", row[1]), (".mac", body), (".said", said(row).encode("utf-8"))):
            with open(os.path.join(sys.argv[1], row[0] + suffix), "wb") as f:
                f.write(content)

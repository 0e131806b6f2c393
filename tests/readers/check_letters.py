#!/usr/bin/env python3
"""Texts in many scripts, made into documents by a face that reads letters
as saved (a drop target, natively or under Wine, or the page), read back by
real readers:

- LibreOffice must read each document as the text itself, in canonical
  composition (NFC), its line ends as lines, and lay out a paragraph that
  begins in Hebrew or Arabic right to left, aligned right, and the others
  left to right (the paragraphs of the ODT it writes of the document);
- a reader without Unicode, which skips every \\uN and shows what follows it,
  must find the fallback text that Unicode's data gives (tests/e2e/letters.py
  works it out from Python's unicodedata and mac_roman codec).

    check_letters.py write FOLDER              the texts, as NAME.txt in UTF-8 (UTF-16 for one)
    check_letters.py check FOLDER [LABEL]      FOLDER/NAME.txt.rtf, one for each text, read back
    check_letters.py drop PROGRAM [LABEL]      both, with PROGRAM run on each (SCRIVLET_RUN_WITH=wine under Wine)
"""

import os
import re
import shlex
import zipfile
import shutil
import subprocess
import sys
import tempfile
import unicodedata

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))

import letters  # noqa: E402
from check_readers import soffice_text  # noqa: E402

TEXTS = {
    "polish": "Zażółć gęślą jaźń — Łódź, Gdańsk i Wrocław.",
    "czech": "Příliš žluťoučký kůň úpěl ďábelské ódy.",
    "greek": "Ξεσκεπάζω την ψυχοφθόρα βδελυγμία· Ελληνικά;",
    "russian": "Съешь же ещё этих мягких французских булок, да выпей чаю.",
    "japanese": "日本語のテキスト、カタカナとひらがな。",
    "emoji": "ok 😀 done, ❤\ufe0f and 👍🏽 👨\u200d👩\u200d👧",
    "marks": "Cafe\u0301 cre\u0300me, Zoe\u0308, A\u030a, \u212b, e\u0323\u0302",
    "vietnamese": "Tiếng Việt có dấu: Người ta học được điều đó.",
    "hebrew": "שלום עולם, עברית.",
    "arabic": "مرحبا بالعالم، العربية.",
    "typography": "« Bonjour\u202f! » 10\u2009000 soft\u00adhyphen non\u2011breaking zero\u200bwidth − ′ Ａ",
}
LINES = ["first line", "second line, after CR LF", "third, after a lone CR"]


def text_of(name):
    """A text of several lines, its line ends of each kind."""
    return TEXTS[name] + "\r\n" + LINES[0] + "\r\n" + LINES[1] + "\r" + LINES[2] + "\n"


def write(folder):
    for name in TEXTS:
        data = text_of(name).encode("utf-16" if name == "hebrew" else "utf-8")
        with open(os.path.join(folder, name + ".txt"), "wb") as f:
            f.write(data)


def as_read(name):
    """The text a reader must find: composed, one line end each."""
    return unicodedata.normalize("NFC", text_of(name)).replace("\r\n", "\n").replace("\r", "\n")


# What a reader that knows no Unicode makes of a document's body: it skips
# the control words it does not know (\uc, \u) with the space that ends
# them, and a group of nothing but those.
WORDS = {b"\\par": b"\n", b"\\tab": b"\t", b"\\page": b"\f", b"\\line": b"\n", b"\\rtlpar": b"", b"\\qr": b"",
         b"\\rtlch": b"", b"\\pard": b"", b"\\ltrch": b""}


def without_unicode(body):
    body = re.sub(rb"\{\\uc0(\\u-?[0-9]+)+\}", b"", body)
    body = re.sub(rb"\\u-?[0-9]+ ", b"", body)
    out, at = bytearray(), 0
    while at < len(body):
        if body[at:at + 2] == b"\r\n":
            at += 2
        elif body.startswith(b"\\'", at):
            out.append(int(body[at + 2:at + 4], 16))
            at += 4
        elif body[at:at + 2] in (b"\\\\", b"\\{", b"\\}"):
            out.append(body[at + 1])
            at += 2
        elif body[at:at + 2] == b"\\-":
            at += 2
        elif body[at:at + 2] == b"\\_":
            out += b"-"
            at += 2
        elif body[at:at + 1] == b"\\":
            word = re.match(rb"\\[a-z]+ ?", body[at:]).group()
            out += WORDS[word.rstrip(b" ")]
            at += len(word)
        else:
            out.append(body[at])
            at += 1
    return out.decode("mac_roman")


RIGHT_TO_LEFT = {"hebrew", "arabic"}


def soffice_directions(folder, documents):
    """For each document, how LibreOffice lays out each of its paragraphs, as
    the ODT it converts the document to says: "rl" right to left and aligned
    to the end, "lr" left to right."""
    out = os.path.join(folder, "odt")
    profile = "file://" + os.path.join(folder, "profile")
    subprocess.run(["soffice", "--headless", "-env:UserInstallation=" + profile, "--convert-to", "odt",
                    "--outdir", out] + documents, check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, timeout=300)
    found = {}
    for document in documents:
        name = os.path.join(out, os.path.splitext(os.path.basename(document))[0] + ".odt")
        with zipfile.ZipFile(name) as odt:
            content = odt.read("content.xml").decode("utf-8")
        styles = dict(re.findall(r'<style:style style:name="([^"]+)"[^>]*>(.*?)</style:style>', content))
        ways = []
        for style in re.findall(r'<text:p text:style-name="([^"]+)"', content):
            body = styles.get(style, "")
            rl = 'style:writing-mode="rl-tb"' in body and 'fo:text-align="end"' in body
            ways.append("rl" if rl else "lr")
        found[document] = ways
    return found


def fallback_text(text):
    """The text a reader without Unicode shows, by the rule."""
    out = ""
    for char in text:
        held = letters.in_mac_roman(char)
        if held:
            out += char
        elif char == "\u2011":
            out += "-"
        elif char != "\u00ad":
            out += letters.fallback(char).decode("mac_roman")
    return out


def check(folder, label):
    missing = [tool for tool in ("soffice",) if shutil.which(tool) is None]
    if missing:
        sys.exit("check_letters.py: missing soffice (Debian package libreoffice-writer-nogui)")
    documents = [os.path.join(folder, name + ".txt.rtf") for name in TEXTS]
    office = soffice_text(folder, [d for d in documents if os.path.exists(d)], "UTF8")
    directions = soffice_directions(folder, [d for d in documents if os.path.exists(d)])
    failures = []
    for name, document in zip(TEXTS, documents):
        if not os.path.exists(document):
            failures.append("%s: no document" % name)
            continue
        got = office.get(document)
        if got != as_read(name):
            failures.append("LibreOffice read %s as\n  %r\nnot\n  %r" % (name, got, as_read(name)))
        # The first paragraph is the text's own; the lines after it are Latin.
        want = ["rl" if name in RIGHT_TO_LEFT else "lr"] + ["lr"] * len(LINES)
        if directions.get(document, [])[:len(want)] != want:
            laid_out = directions.get(document)
            failures.append("LibreOffice laid out %s's paragraphs as %r, not %r" % (name, laid_out, want))
        with open(document, "rb") as f:
            body = f.read().split(b"\\f0\\fs20\r\n", 1)[1][:-1]
        seen = without_unicode(body)
        if seen != fallback_text(as_read(name)):
            failures.append("without Unicode, %s reads\n  %r\nnot\n  %r" % (name, seen, fallback_text(as_read(name))))
    for failure in failures:
        print("FAIL " + failure)
    print("letters read back%s: %d documents, %s" % (" (" + label + ")" if label else "", len(TEXTS),
                                                     "failed" if failures else "passed"))
    return 1 if failures else 0


def drop(program, label):
    run_with = shlex.split(os.environ.get("SCRIVLET_RUN_WITH", ""))
    with tempfile.TemporaryDirectory(prefix="scrivlet-letters-") as folder:
        write(folder)
        for name in TEXTS:
            subprocess.run(run_with + [os.path.abspath(program), name + ".txt"], cwd=folder,
                           stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                           timeout=60, check=True)
        return check(folder, label)


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    action, target, label = sys.argv[1], sys.argv[2], sys.argv[3] if len(sys.argv) > 3 else ""
    if action == "write":
        write(target)
        return 0
    if action == "check":
        return check(target, label)
    if action == "drop":
        return drop(target, label)
    sys.exit(__doc__)


if __name__ == "__main__":
    sys.exit(main())

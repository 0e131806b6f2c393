#!/usr/bin/env python3
"""Every code point of the Basic Multilingual Plane, each on a line of its
own, dropped on a drop target: each line of the document must be that
character in canonical composition, as the reference in letters.py writes
it from Python's unicodedata and mac_roman codec (its Mac Roman byte, or
\\uN and the fallback the rule gives, or RTF's own word, in a paragraph
that runs the way its character does), never from the program's tables.

Usage: check_fallbacks.py path/to/scrivlet-drop   (under Wine: SCRIVLET_RUN_WITH=wine)
"""

import os
import shlex
import subprocess
import sys
import tempfile
import unicodedata

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import letters  # noqa: E402

# Line ends, the Ctrl-Z that would end the text, and the surrogates, which
# UTF-8 cannot hold, are characters of other tests.
LEFT_OUT = {0x0A, 0x0D, 0x1A, 0x2028, 0x2029, 0x85} | set(range(0xD800, 0xE000))


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    run_with = shlex.split(os.environ.get("SCRIVLET_RUN_WITH", ""))
    codes = [code for code in range(1, 0x10000) if code not in LEFT_OUT]
    text = "".join("\n" + chr(code) for code in codes) + "\n"
    with tempfile.TemporaryDirectory(prefix="scrivlet-fallbacks-") as folder:
        with open(os.path.join(folder, "all.txt"), "wb") as f:
            f.write(text.encode("utf-8"))
        subprocess.run(run_with + [os.path.abspath(sys.argv[1]), "all.txt"], cwd=folder, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120, check=True)
        with open(os.path.join(folder, "all.txt.rtf"), "rb") as f:
            body = f.read().split(b"\\f0\\fs20\r\n", 1)[1][:-1]
    lines = body.split(b"\r\n\\par ")[1:-1]
    # Each line a paragraph: one of a character that runs right to left is
    # written as such, and the next goes back.
    wanted = letters.body_of_text(unicodedata.normalize("NFC", text)).split(b"\r\n\\par ")[1:-1]
    wrong = []
    for code, line, want in zip(codes, lines, wanted):
        if line != want:
            wrong.append("U+%04X: %r, not %r" % (code, line, want))
    if len(lines) != len(codes):
        wrong.append("%d lines for %d characters" % (len(lines), len(codes)))
    for line in wrong[:20]:
        print("FAIL " + line)
    print("fallbacks: %d characters of the Basic Multilingual Plane, %s" %
          (len(codes), "%d wrong" % len(wrong) if wrong else "each as Unicode's data says"))
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main())

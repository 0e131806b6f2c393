#!/usr/bin/env python3
"""A drop target on a Windows whose programs save text in another code
page: Wine's, with the Polish locale, is 1250, and with the Japanese one
932, of two-byte characters. A file saved in it is read in it, and the
line, written to a pipe, is in it too. A pair of bytes that code page 932
does not define is one character that is none, whatever its second byte.

Usage: check_code_page.py path/to/scrivlet-drop.exe   (under Wine: SCRIVLET_RUN_WITH=wine)
"""

import os
import shlex
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import letters  # noqa: E402
from expected import doc  # noqa: E402


def expected(codec, number, data):
    text, how = letters.read_as_saved(data, codec)
    return letters.body_of_text(text), letters.notes(how, "code page %d" % number)


def undefined_pairs():
    """日本, then 88 4B and 81 7F, pairs that code page 932 lacks, each a
    U+FFFD of two bytes."""
    data = "日本".encode("cp932") + b"\x88\x4bx\x81\x7fy\r\n"
    text = "日本" + letters.BROKEN + "x" + letters.BROKEN + "y\n"
    how = {"encoding": "cp932", "found": "not utf-8", "line": 1, "after": 0, "broken": [(4, 6), (7, 9)],
           "broken_line": 1}
    return data, letters.body_of_text(text), letters.notes(how, "code page 932")


def cases():
    polish = "Zażółć gęślą jaźń, Łódź\r\n".encode("cp1250")
    japanese = "日本語のテキスト、ABC (2)\r\n".encode("cp932")
    yield ("pl_PL.UTF-8", "cp1250", "polish.txt", polish) + expected("cp1250", 1250, polish)
    yield ("ja_JP.UTF-8", "cp932", "japanese.txt", japanese) + expected("cp932", 932, japanese)
    yield ("ja_JP.UTF-8", "cp932", "pairs.txt") + undefined_pairs()


def check(run_with, program, locale, codec, name, data, body, notes):
    # A character the code page lacks, as U+FFFD, is written as "?".
    want_stderr = "".join(name + ": " + note + "\r\n" for note in notes).encode(codec, errors="replace")
    with tempfile.TemporaryDirectory(prefix="scrivlet-code-page-") as folder:
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
        env = dict(os.environ, LC_ALL=locale)
        done = subprocess.run(run_with + [program, name], cwd=folder, env=env, input=b"\r\n", capture_output=True,
                              timeout=60)
        with open(os.path.join(folder, name + ".rtf"), "rb") as f:
            made = f.read()
    if (made, done.stderr, done.returncode) != (doc(body), want_stderr, 0):
        print("FAIL %s in %s: wrote %r, said %r, status %d" % (name, codec, made, done.stderr, done.returncode))
        print("  want %r, %r" % (doc(body), want_stderr))
        return 1
    print("ok   %s in %s: the file read in it, and the line in it" % (name, codec))
    return 0


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    run_with = shlex.split(os.environ.get("SCRIVLET_RUN_WITH", ""))
    program = os.path.abspath(sys.argv[1])
    return 1 if sum(check(run_with, program, *case) for case in cases()) else 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""A drop target on a Windows whose programs save text in another code
page: Wine's, with the Polish locale, is 1250, and with the Japanese one
932, of two-byte characters. A file saved in it is read in it, and the
line, written to a pipe, is in it too.

Usage: check_code_page.py path/to/scrivlet-drop.exe   (under Wine: SCRIVLET_RUN_WITH=wine)
"""

import os
import shlex
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from expected import document  # noqa: E402
from letters import mac_roman, replaced_words  # noqa: E402

PAGES = [("pl_PL.UTF-8", "cp1250", 1250, "polish.txt", "Zażółć gęślą jaźń, Łódź\r\n"),
         ("ja_JP.UTF-8", "cp932", 932, "japanese.txt", "日本語のテキスト、ABC (2)\r\n")]


def check(run_with, program, locale, codec, number, name, text):
    body, alike, missing = mac_roman(text)
    line = "%s: read as code page %d%s\r\n" % (name, number, replaced_words(alike, missing))
    want_stderr = line.encode(codec) + b"Press Enter to close this window.\r\n"
    with tempfile.TemporaryDirectory(prefix="scrivlet-code-page-") as folder:
        with open(os.path.join(folder, name), "wb") as f:
            f.write(text.encode(codec))
        env = dict(os.environ, LC_ALL=locale)
        done = subprocess.run(run_with + [program, name], cwd=folder, env=env, input=b"\r\n", capture_output=True,
                              timeout=60)
        with open(os.path.join(folder, name + ".rtf"), "rb") as f:
            made = f.read()
    if (made, done.stderr, done.returncode) != (document(body), want_stderr, 0):
        print("FAIL code page %d: wrote %r, said %r, status %d" % (number, made, done.stderr, done.returncode))
        return 1
    print("ok   code page %d: the file read in it, and the line in it" % number)
    return 0


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    run_with = shlex.split(os.environ.get("SCRIVLET_RUN_WITH", ""))
    program = os.path.abspath(sys.argv[1])
    return 1 if sum(check(run_with, program, *page) for page in PAGES) else 0


if __name__ == "__main__":
    sys.exit(main())

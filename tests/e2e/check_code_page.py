#!/usr/bin/env python3
"""A drop target on a Windows whose programs save text in another code
page: Wine's, with the Polish locale, is 1250. A file saved in it is read
in it, and the line, written to a pipe, is in it too.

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

TEXT = "Zażółć gęślą jaźń, Łódź\r\n"


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    run_with = shlex.split(os.environ.get("SCRIVLET_RUN_WITH", ""))
    body, alike, missing = mac_roman(TEXT)
    want_line = ("polish.txt: read as code page 1250" + replaced_words(alike, missing) + "\r\n").encode("cp1250")
    with tempfile.TemporaryDirectory(prefix="scrivlet-code-page-") as folder:
        with open(os.path.join(folder, "polish.txt"), "wb") as f:
            f.write(TEXT.encode("cp1250"))
        env = dict(os.environ, LC_ALL="pl_PL.UTF-8")
        done = subprocess.run(run_with + [os.path.abspath(sys.argv[1]), "polish.txt"], cwd=folder, env=env,
                              input=b"\r\n", capture_output=True, timeout=60)
        with open(os.path.join(folder, "polish.txt.rtf"), "rb") as f:
            made = f.read()
    want_stderr = want_line + b"Press Enter to close this window.\r\n"
    if (made, done.stderr, done.returncode) != (document(body), want_stderr, 0):
        print("FAIL code page 1250: wrote %r, said %r, status %d" % (made, done.stderr, done.returncode))
        return 1
    print("ok   code page 1250: the file read in it, and the line in it")
    return 0


if __name__ == "__main__":
    sys.exit(main())

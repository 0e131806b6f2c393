#!/usr/bin/env python3
"""The installed desktop entry's program, run as a file manager runs it on
the files chosen (its Exec line, %F the files' paths): a UTF-8 text becomes
the document of its letters beside it, worked out by letters.py.

Usage: check_desktop_entry.py ENTRY.desktop BIN_FOLDER
"""

import os
import shlex
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import letters  # noqa: E402
from expected import doc  # noqa: E402

TEXT = "Chère Łucja, 日本語 and 😀\r\n".encode("utf-8")


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    entry, bin_folder = sys.argv[1:]
    with open(entry, encoding="utf-8") as f:
        fields = dict(line.rstrip("\n").split("=", 1) for line in f if "=" in line)
    command = shlex.split(fields["Exec"])
    with tempfile.TemporaryDirectory(prefix="scrivlet-desktop-") as folder:
        path = os.path.join(folder, "letter.txt")
        with open(path, "wb") as f:
            f.write(TEXT)
        argv = [os.path.join(bin_folder, command[0])] + [path if word == "%F" else word for word in command[1:]]
        done = subprocess.run(argv, stdin=subprocess.DEVNULL, capture_output=True, timeout=60)
        with open(path + ".rtf", "rb") as f:
            made = f.read()
    body, _ = letters.expected("letter.txt", TEXT)
    if made != doc(body) or done.returncode != 0:
        print("FAIL the desktop entry's program made %r, status %d" % (made, done.returncode))
        return 1
    print("ok   the desktop entry's program makes the document of a UTF-8 file's letters")
    return 0


if __name__ == "__main__":
    sys.exit(main())

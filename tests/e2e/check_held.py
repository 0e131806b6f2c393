#!/usr/bin/env python3
"""A drop target under Wine on files that another Windows program holds,
sharing them with no one (tests/windows/hold_file.c): the text itself,
and the old document it would replace. Each gets its reason and what to
do; an old document held is kept as it was, with nothing beside it.

Usage: check_held.py path/to/scrivlet-drop.exe path/to/hold_file.exe   (with WINEPREFIX set)
"""

import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from harness import look_at  # noqa: E402

TEXT = "Chère Madame\r\n".encode("utf-8")
OLD = b"{\\rtf1 the old document}"
CASES = [
    ("the text", "letter.txt", 0,
     b"Could not open letter.txt: another program holds it; close that program, then drop the text again\r\n"),
    ("its old document", "letter.txt.rtf", 1,
     b"Could not write letter.txt.rtf: another program holds it (a word processor that shows it, say); close that"
     b" program, then drop the text again; the old letter.txt.rtf is kept as it was\r\n"),
]


def check(drop, hold, label, held, status, said):
    with tempfile.TemporaryDirectory(prefix="scrivlet-held-") as folder:
        for name, content in (("letter.txt", TEXT), ("letter.txt.rtf", OLD)):
            with open(os.path.join(folder, name), "wb") as f:
                f.write(content)
        holder = subprocess.Popen(["wine", hold, held], cwd=folder, stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        try:
            if holder.stdout.readline().strip() != b"held":
                return ["%s: the file could not be held" % label]
            done = subprocess.run(["wine", drop, "letter.txt"], cwd=folder, input=b"\r\n", capture_output=True,
                                  timeout=60)
        finally:
            holder.stdin.close()
            holder.wait(timeout=60)
        left = look_at(folder)
    failures = []
    if (done.stderr, done.returncode) != (said, status):
        failures.append("%s held: said %r, status %d" % (label, done.stderr, done.returncode))
    if left != {"letter.txt": TEXT, "letter.txt.rtf": OLD}:
        failures.append("%s held: files left %s" % (label, sorted(left)))
    return failures


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    drop, hold = (os.path.abspath(path) for path in sys.argv[1:])
    failures = []
    for label, held, status, said in CASES:
        found = check(drop, hold, label, held, status, said)
        failures += found
        print(("FAIL " + "; ".join(found)) if found else "ok   %s held by another program: its reason" % label)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

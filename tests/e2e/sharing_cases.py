#!/usr/bin/env python3
"""Standard output shared with other writers, as a shell shares it: the
program writes where the file's own position is, as a plain write does, so
that what others write before, after and between its writes is kept, and
so is every byte of its documents. Each row runs a shell script in a fresh
folder, with the streams' path left to the program and kept plain
(SCRIVLET_IO=plain), and compares the file it leaves byte for byte.

Usage: SCRIVLET_BIN=path/to/scrivlet sharing_cases.py
"""

import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import bounds  # noqa: E402
from expected import document  # noqa: E402

PIECE = 1 << 20  # bytes of each write into a file of its own


def text(size, seed):
    """Lines of prose, `size` bytes or a little more, CR LF."""
    lines = []
    total = 0
    n = seed
    while total < size:
        line = b"line %d of the text {%d}\\words\r\n" % (n, n * 7 % 1000)
        lines.append(line)
        total += len(line)
        n += 1
    return b"".join(lines)


# Documents of several pieces, long enough to write that other writers'
# bytes come while they are written.
BIG = text(12_000_000, 1)
OTHER = text(10_000_000, 9)
BIG_DOC, OTHER_DOC = document(BIG), document(OTHER)


def pieces(doc):
    return [doc[at:at + PIECE] for at in range(0, len(doc), PIECE)]


def interleaved(got, sequences):
    """Whether `got` is the pieces of each sequence, in its own order, with
    those of the others between them: what writes made whole, one after
    another, at a shared position give."""
    def walk(at, places):
        if at == len(got):
            return all(place == len(seq) for place, seq in zip(places, sequences))
        for i, seq in enumerate(sequences):
            if places[i] < len(seq) and got.startswith(seq[places[i]], at):
                moved = list(places)
                moved[i] += 1
                if walk(at + len(seq[places[i]]), moved):
                    return True
        return False
    return walk(0, [0] * len(sequences))


HELLOS = [b"HELLO%02d\n" % i for i in range(20)]
LOOP = "for i in $(seq 0 19); do printf 'HELLO%02d\\n' $i; sleep 0.002; done"

# (name, script, what the shared file `out` must hold, or a test of it)
ROWS = [
    ("head, -O, tail", '{ printf "head\\n"; "$P" -O big.txt; printf "tail\\n"; } > out',
     b"head\n" + BIG_DOC + b"tail\n"),
    ("head, -O of two files, tail", '{ printf "head\\n"; "$P" -O big.txt other.txt; printf "tail\\n"; } > out',
     b"head\n" + BIG_DOC + OTHER_DOC + b"tail\n"),
    ("head, -I from a file, tail", '{ printf "head\\n"; "$P" -I < big.txt; printf "tail\\n"; } > out',
     b"head\n" + BIG_DOC + b"tail\n"),
    ("-O appended with >>", 'printf "before\\n" > out; "$P" -O big.txt >> out', b"before\n" + BIG_DOC),
    ("another writer while -O writes", '{ "$P" -O big.txt & %s; wait; } > out' % LOOP,
     lambda got: interleaved(got, [pieces(BIG_DOC)] + [[h] for h in HELLOS])),
    ("two programs writing at once", '{ "$P" -O big.txt & "$P" -O other.txt & wait; } > out',
     lambda got: interleaved(got, [pieces(BIG_DOC), pieces(OTHER_DOC)])),
]


def run_row(program, script, io):
    with tempfile.TemporaryDirectory(prefix="scrivlet-sharing-") as folder:
        for name, data in (("big.txt", BIG), ("other.txt", OTHER)):
            with open(os.path.join(folder, name), "wb") as f:
                f.write(data)
        env = {k: v for k, v in os.environ.items() if k != "SCRIVLET_IO"}
        env["P"] = program
        if io:
            env["SCRIVLET_IO"] = io
        done = bounds.run(["sh", "-c", script], cwd=folder, env=env)
        with open(os.path.join(folder, "out"), "rb") as f:
            return done.returncode, done.stderr, f.read()


def main():
    program = os.path.abspath(os.environ["SCRIVLET_BIN"])
    failures = 0
    for io in (None, "plain"):
        for name, script, want in ROWS:
            status, stderr, got = run_row(program, script, io)
            held = want(got) if callable(want) else got == want
            label = "%s%s" % (name, ", plainly" if io else "")
            if status != 0 or stderr != b"" or not held:
                failures += 1
                print("FAIL %s: status %d, %r, %d bytes" % (label, status, stderr[:200], len(got)))
            else:
                print("ok   %s" % label)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Writes the inputs the browser page is tested on into a folder: every file
and standard input of the end-to-end table, and a fixed set of others: all
256 byte values, random bytes, a CR at the end of every block the program
reads and of every slice the page reads, and Ctrl-Z.

Usage: inputs.py FOLDER
"""

import os
import random
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))

from cases import CASES  # noqa: E402

READ_BLOCK = 256 * 1024        # what the program asks for at once
PAGE_SLICE = 8 * 1024 * 1024   # what the page reads from the browser at once


def fixed_inputs():
    rng = random.Random(20261222)
    every_byte = bytes(b for b in range(256) if b != 0x1A)
    yield "every-byte.bin", every_byte + b"\x1a" + every_byte
    yield "random.bin", rng.randbytes(3 * 1000 * 1000)
    yield "random-no-ctrl-z.bin", rng.randbytes(1000 * 1000).replace(b"\x1a", b"\x1b")
    yield "cr-at-block-ends.txt", (b"x" * (READ_BLOCK - 1) + b"\r") * 3 + b"\nend\r"
    yield "cr-at-slice-end.txt", b"y" * (PAGE_SLICE - 1) + b"\r\n" + b"z" * 100 + b"\r"
    yield "ctrl-z.txt", b"before\r\n\x1aafter\r\n"
    yield "lone-cr.txt", b"\r"


def table_inputs():
    seen = set()
    for case in CASES:
        for data in list(case.files.values()) + [case.stdin]:
            if isinstance(data, bytes) and data not in seen:
                seen.add(data)
                yield "table-%03d.txt" % len(seen), data


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    for name, data in list(table_inputs()) + list(fixed_inputs()):
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Writes the Windows programs' icons, each a page with a mark on it, at 16,
32, 48 and 256 pixels, the sizes Explorer's views ask for (the largest as
a PNG, as Windows keeps it): the console program's a prompt, the drop
targets' the letter of their font in its own kind of face (a serif T for
Times-Roman, a slab-serif C for Courier), so that Explorer tells them apart
at a glance. It also writes the Times-Roman one as a PNG of 48 pixels,
for the Debian package's desktop entry. The icons are checked in; run it
again after a change:

    python3 packaging/windows/make_icons.py packaging/windows packaging/linux
"""

import os
import struct
import sys
import zlib

# Marks drawn on a 12 x 12 grid in the middle of the page: X is ink.
PROMPT = """
............
............
X...........
XX..........
.XX.........
..XX........
.XX.........
XX..........
X.....XXXXXX
............
............
............
"""
SERIF_T = """
XXXXXXXXXXXX
XX...XX...XX
X....XX....X
.....XX.....
.....XX.....
.....XX.....
.....XX.....
.....XX.....
.....XX.....
.....XX.....
....XXXX....
...XXXXXX...
"""
SLAB_C = """
...XXXXX.XX.
..XX...XXXX.
.XX......XX.
.XX......XX.
XX..........
XX..........
XX..........
XX..........
.XX......XX.
.XX.....XX..
..XX...XX...
...XXXXX....
"""

# (mark, ink) for each program; the page is white with a grey edge.
ICONS = {
    "scrivlet.ico": (PROMPT, (0x20, 0x20, 0x20)),
    "scrivlet-drop.ico": (SERIF_T, (0xB0, 0x30, 0x20)),
    "scrivlet-drop-courier.ico": (SLAB_C, (0x1E, 0x5A, 0xA8)),
}

PAPER = (0xFF, 0xFF, 0xFF)
EDGE = (0x70, 0x70, 0x70)


def pixels(size, mark, ink):
    """Rows of (r, g, b, a), top first: a page with a folded corner, the
    mark scaled to fill its middle."""
    grid = [line for line in mark.strip().splitlines()]
    left, right, top, bottom = size * 3 // 16, size - size * 3 // 16 - 1, size // 16, size - size // 16 - 1
    fold = size // 4
    scale = max(1, (right - left - 1) // 12)
    mark_left = left + (right - left + 1 - 12 * scale) // 2
    mark_top = top + fold // 2 + (bottom - top - fold // 2 + 1 - 12 * scale) // 2
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            colour, alpha = (0, 0, 0), 0
            inside = left <= x <= right and top <= y <= bottom and not (x - (right - fold) > y - top)
            if inside:
                on_edge = x in (left, right) or y in (top, bottom) or x - (right - fold) == y - top
                colour, alpha = (EDGE if on_edge else PAPER), 255
                gx, gy = (x - mark_left) // scale, (y - mark_top) // scale
                if 0 <= gx < 12 and 0 <= gy < 12 and x >= mark_left and y >= mark_top and grid[gy][gx] == "X":
                    colour = ink
            row.append(colour + (alpha,))
        rows.append(row)
    return rows


def dib(size, rows):
    """A 32-bit icon image: its header, its colours bottom row first, and
    an empty AND mask (the alpha decides)."""
    header = struct.pack("<IiiHHIIiiII", 40, size, 2 * size, 1, 32, 0, 0, 0, 0, 0, 0)
    colours = b"".join(bytes((b, g, r, a)) for row in reversed(rows) for (r, g, b, a) in row)
    mask = b"\0" * (((size + 31) // 32) * 4 * size)
    return header + colours + mask


def png(size, rows):
    """The image as a PNG: 8-bit RGBA, each row unfiltered, compressed as
    any PNG is, with nothing that changes from one run to the next."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    raw = b"".join(b"\0" + bytes(v for pixel in row for v in pixel) for row in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def ico(images):
    directory = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    entries, data = b"", b""
    for size, image in images:
        entries += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(image), offset + len(data))
        data += image
    return directory + entries + data


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: make_icons.py WINDOWS_FOLDER LINUX_FOLDER")
    for name, (mark, ink) in ICONS.items():
        images = [(size, (png if size == 256 else dib)(size, pixels(size, mark, ink))) for size in (256, 48, 32, 16)]
        with open(os.path.join(sys.argv[1], name), "wb") as f:
            f.write(ico(images))
    mark, ink = ICONS["scrivlet-drop.ico"]
    with open(os.path.join(sys.argv[2], "scrivlet-utf8.png"), "wb") as f:
        f.write(png(48, pixels(48, mark, ink)))


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""A drop target replaces a document only when the new one is whole:

- on a disk that fills up, a small file system of its own (a tmpfs, which
  only root may mount) that holds big.txt, a good old document of it and
  small.txt, both dropped at once, with room for half a document more: the
  new document of big.txt does not fit, so the old one must be kept byte
  for byte, nothing partial or empty left beside it, the line must say so,
  and small.txt, for which there is room, must still be converted;
- when its window is closed half way (the program killed while it reads a
  text that comes slowly), the old document must be as it was, and nothing
  left beside it.

Usage: check_replacement.py path/to/scrivlet-drop   (under Wine: SCRIVLET_RUN_WITH=wine)
A check that cannot run here (no root to mount with) says so and is left out.
"""

import os
import shlex
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from expected import document  # noqa: E402

BIG = ("Chère Madame, ça coûte 5 €\r\n" * 3000).encode("utf-8")
SMALL = b"a small letter\r\n"
OLD = document(BIG.decode("utf-8").encode("mac_roman"))
PAGE = 4096
SIZE = (len(BIG) + len(OLD) + len(OLD) // 2) // PAGE * PAGE + 4 * PAGE


def full_disk(run_with, program):
    """What went wrong on a disk that fills up; None where it cannot be tried."""
    with tempfile.TemporaryDirectory(prefix="scrivlet-full-disk-") as folder:
        disk = os.path.join(folder, "disk")
        os.mkdir(disk)
        mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=%d" % SIZE, "tmpfs", disk],
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0
        if not mounted:
            return None
        try:
            for name, content in (("big.txt", BIG), ("big.txt.rtf", OLD), ("small.txt", SMALL)):
                with open(os.path.join(disk, name), "wb") as f:
                    f.write(content)
            done = subprocess.run(run_with + [program, "big.txt", "small.txt"], cwd=disk, input=b"\r\n",
                                  capture_output=True, timeout=60)
            left = files_in(disk)
        finally:
            subprocess.run(["umount", disk], check=True)
    want_files = {"big.txt": BIG, "big.txt.rtf": OLD, "small.txt": SMALL, "small.txt.rtf": document(SMALL)}
    want_stderr = (b"Could not write big.txt.rtf: the disk is full; make room on it, then drop the text again;"
                   b" the old big.txt.rtf is kept as it was\r\n"
                   b"Made 1 of 2 documents; not made: big.txt (the disk is full).\r\n")
    failures = []
    if left != want_files:
        failures.append("files left: %s, not %s" % (sizes(left), sizes(want_files)))
        if left.get("big.txt.rtf") != OLD:
            failures.append("the old document was not kept")
    if done.stderr != want_stderr:
        failures.append("said %r, not %r" % (done.stderr, want_stderr))
    if done.returncode != 1:
        failures.append("status %d, not 1" % done.returncode)
    return failures


def closed_half_way(run_with, program):
    """What went wrong when the program is killed half way through a text:
    read from a pipe of that name that gives half of it, natively; under
    Wine, which reads no such pipe, a long text, while it is written."""
    with tempfile.TemporaryDirectory(prefix="scrivlet-half-way-") as folder:
        with open(os.path.join(folder, "big.txt.rtf"), "wb") as f:
            f.write(OLD)
        fifo = not run_with
        text = os.path.join(folder, "big.txt")
        if fifo:
            os.mkfifo(text)
        else:
            with open(text, "wb") as f:
                f.write(BIG * 400)
        running = subprocess.Popen(run_with + [program, "big.txt"], cwd=folder, stdin=subprocess.PIPE,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
        if fifo:
            with open(text, "wb") as writer:
                writer.write(BIG[:len(BIG) // 2])
                writer.flush()
                time.sleep(0.3)
                os.killpg(running.pid, signal.SIGKILL)
                running.wait()
        else:
            # Killed while it writes: the temporary file is there, or about to be.
            for _ in range(400):
                if any(n.startswith("~scrivlet") for n in os.listdir(folder)):
                    break
                time.sleep(0.005)
            os.killpg(running.pid, signal.SIGKILL)
            running.wait()
            subprocess.run(["wineserver", "-w"], timeout=60)
        left = {n: c for n, c in files_in(folder).items() if n != "big.txt"}
    if left != {"big.txt.rtf": OLD}:
        return ["files left: %s, not the old document alone" % sizes(left)]
    return []


def files_in(folder):
    left = {}
    for name in sorted(os.listdir(folder)):
        path = os.path.join(folder, name)
        if os.path.isfile(path) and not os.path.islink(path):
            with open(path, "rb") as f:
                left[name] = f.read()
        else:
            left[name] = b"(not a file)"
    return left


def sizes(files):
    return {n: len(c) for n, c in files.items()}


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    run_with = shlex.split(os.environ.get("SCRIVLET_RUN_WITH", ""))
    program = os.path.abspath(sys.argv[1])
    where = " under Wine" if run_with else ""
    status = 0
    for label, check in (("a full disk", full_disk), ("a window closed half way", closed_half_way)):
        failures = check(run_with, program)
        if failures is None:
            print("skip %s%s: a tmpfs cannot be mounted here (it needs root)" % (label, where))
            continue
        for failure in failures:
            print("FAIL %s%s: %s" % (label, where, failure))
        if not failures:
            print("ok   %s%s: the old document kept, nothing partial left beside it" % (label, where))
        status |= 1 if failures else 0
    return status


if __name__ == "__main__":
    sys.exit(main())

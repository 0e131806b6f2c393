#!/usr/bin/env python3
"""Faults in the reads and writes that the kernel makes for the program.

Between two regular files, the program may keep reads and writes in flight
through io_uring, where a preloaded shim cannot see them. Here the files
lie on a file system of the tests' own (fault/fault_fs.py, through FUSE),
one of whose reads or writes fails or comes back short, and every row runs
twice: with SCRIVLET_IO=ring, which has the ring read FUSE's files too,
and with SCRIVLET_IO=plain. Both runs must leave the same bytes: status,
messages and files, byte for byte. A row that loses nothing must leave the
documents of a run without a fault; one that fails, a document that is a
prefix of the whole, with its line. Where the ring is there, the big
file's reads and writes in the first run must come from the kernel's
workers (but for standard output, which the program always writes itself:
others may share its position), and those of the second from the program
itself; and a run as the program chooses reads FUSE's files itself.

Needs /dev/fuse, root (to mount) and Debian's python3-fusepy, for
/usr/bin/python3; where one is missing the test is skipped (status 77), or
fails under SCRIVLET_REQUIRE_ALL_TESTS.

Usage: overlap_fault_cases.py path/to/scrivlet path/to/io_path
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import bounds  # noqa: E402
from expected import document  # noqa: E402
from fault_cases import text  # noqa: E402

FAULT_FS = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "fault", "fault_fs.py")
SYSTEM_PYTHON = "/usr/bin/python3"
BIG = 1_500_000   # past the size from which the program reads ahead
PIECE = 1 << 20   # at most what one write of the program holds


def missing():
    """Why this machine cannot run the table, or None."""
    if not os.path.exists("/dev/fuse"):
        return "/dev/fuse not found"
    if os.geteuid() != 0:
        return "mounting needs root"
    if not os.path.exists(SYSTEM_PYTHON) or subprocess.run(
            [SYSTEM_PYTHON, "-c", "import fusepy"], capture_output=True).returncode != 0:
        return "fusepy not found; apt-get install python3-fusepy"
    return None


def skip(why):
    print("skipped: " + why)
    sys.exit(1 if os.environ.get("SCRIVLET_REQUIRE_ALL_TESTS") else 77)


class Mount:
    """The folder `backing` shown through the fault file system at `point`."""

    def __init__(self, work):
        self.backing = os.path.join(work, "backing")
        self.point = os.path.join(work, "mount")
        self.control = os.path.join(work, "control")
        self.log = os.path.join(work, "calls.log")
        os.mkdir(self.backing)
        os.mkdir(self.point)
        self.daemon = subprocess.Popen([SYSTEM_PYTHON, FAULT_FS, self.backing, self.point, self.control, self.log],
                                       stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        deadline = time.monotonic() + 20
        while not os.path.ismount(self.point):
            if self.daemon.poll() is not None or time.monotonic() > deadline:
                self.daemon.kill()
                raise RuntimeError("the fault file system did not mount: %s" % self.daemon.communicate()[1])
            time.sleep(0.02)

    def close(self):
        # The kernel may still hold a file of the last run for a moment
        # after the program has exited (a ring's files are let go after
        # it), which keeps the mount busy.
        deadline = time.monotonic() + 10
        while subprocess.run(["umount", self.point], stderr=subprocess.DEVNULL).returncode != 0:
            if time.monotonic() > deadline:
                subprocess.run(["umount", "-l", self.point], check=False)
                break
            time.sleep(0.1)
        try:
            self.daemon.wait(timeout=20)
        except subprocess.TimeoutExpired:
            self.daemon.kill()


def run(mount, program, row, io):
    """Runs the row once with SCRIVLET_IO=`io` (None: unset); returns what it
    left and, for each file, who read and wrote it: "self" for the program,
    "worker" for another thread."""
    op, name, offset, action, to_stdout = row
    for entry in os.listdir(mount.backing):
        if entry.endswith(".rtf"):
            os.unlink(os.path.join(mount.point, entry))
    with open(mount.control, "w") as control:
        control.write("%s %s %d %s" % (op, name, offset, action) if op else "")
    open(mount.log, "w").close()
    env = {k: v for k, v in os.environ.items() if k != "SCRIVLET_IO"}
    if io:
        env["SCRIVLET_IO"] = io
    args = [program, "-O" if to_stdout else "-", "big.txt", "small.txt"]
    if to_stdout:
        with open(os.path.join(mount.point, "out.rtf"), "wb") as out:
            done = bounds.run(args, cwd=mount.point, env=env, stdout=out)
    else:
        done = bounds.run(args, cwd=mount.point, env=env)
    files = {}
    for entry in sorted(os.listdir(mount.backing)):
        if entry.endswith(".rtf"):
            with open(os.path.join(mount.backing, entry), "rb") as f:
                files[entry] = f.read()
    threads = {}
    with open(mount.log) as log:
        for line in log:
            _, path, pid = line.split()
            threads.setdefault(path, set()).add("self" if int(pid) == done.pid else "worker")
    return (done.returncode, done.stdout, done.stderr, files), threads


def who(threads, to_stdout):
    """Who read big.txt and wrote its document, and who read and wrote the
    small file's."""
    big_out = "out.rtf" if to_stdout else "big.txt.rtf"
    small = threads.get("small.txt", set()) | threads.get("small.txt.rtf", set())
    return threads.get("big.txt", set()), threads.get(big_out, set()), small


def prefix_failure(left, whole, name, message):
    """Why `left` is not a run that failed in `name`, leaving a prefix of its
    whole document and every other one whole, or None."""
    status, _, stderr, files = left
    if status != 1 or stderr != message:
        return "status %d and %r, not 1 and %r" % (status, stderr, message)
    for entry, want in whole.items():
        got = files.get(entry)
        if got is None:
            return "%s is missing" % entry
        if entry != name and got != want:
            return "%s is not whole" % entry
        if entry == name and not want.startswith(got):
            return "%s is no prefix of its document" % entry
    return None


def read_prefix_failure(left, big, small):
    """As prefix_failure, for a read of big.txt that failed: its document is
    that of the bytes read before."""
    status, _, stderr, files = left
    if status != 1 or stderr != b"Could not read big.txt\r\n":
        return "status %d and %r" % (status, stderr)
    if files.get("small.txt.rtf") != document(small):
        return "small.txt.rtf is not whole"
    got = files.get("big.txt.rtf", b"")
    if not any(got == document(big[:at]) for at in range(0, len(big), 4096)):
        return "big.txt.rtf is no document of a prefix of big.txt read in pages"
    return None


def rows():
    """(op, file, offset, action, to standard output)."""
    table = [(None, "-", 0, "-", False), (None, "-", 0, "-", True)]
    for to_stdout in (False, True):
        out = "out.rtf" if to_stdout else "big.txt.rtf"
        for offset in (0, 300_000, 1_400_000):
            # The page cache asks again where such a read was interrupted:
            # only a failure reaches the program. A short reply is no row:
            # FUSE takes it as the file's end, and the ring's reads of a
            # FUSE file then come back with bytes of the wrong place, now
            # and then (which is why the program reads FUSE's files
            # plainly).
            table.append(("read", "big.txt", offset, "EIO", to_stdout))
        for offset in (0, 1_100_000, 1_600_000):
            for action in ("ENOSPC", "EIO", "short", "EINTR", "EAGAIN"):
                table.append(("write", out, offset, action, to_stdout))
        # A file system that finds a write too large for it, a file that may
        # not be written (an immutable one), and a fault that strikes once:
        # each a failed write, after which nothing more is written, and no
        # signal ends the program.
        for action in ("EFBIG", "EPERM", "once-EIO"):
            table.append(("write", out, 1_100_000, action, to_stdout))
    # A close that fails: the document was written, but the system did not
    # keep it. (Standard output is closed by the program's parent too, and
    # written plainly: the shim's table fails its close.)
    table.append(("flush", "big.txt.rtf", 0, "EIO", False))
    return table


def check(row, ring, first, second, big, small):
    """Why the row failed, or None."""
    (left, threads), (plain_left, plain_threads) = first, second
    op, name, _, action, to_stdout = row
    if left != plain_left:
        return "the two paths left different bytes: %r against %r" % (left[:3], plain_left[:3])
    workers = "worker" if ring else "self"
    if who(threads, to_stdout) != ({workers}, {"self" if to_stdout else workers}, {"self"}):
        return "the ring's run was read and written by %s" % (who(threads, to_stdout),)
    if who(plain_threads, to_stdout) != ({"self"}, {"self"}, {"self"}):
        return "the plain run was read and written by %s" % (who(plain_threads, to_stdout),)
    whole = {"out.rtf": document(big) + document(small)} if to_stdout else {
        "big.txt.rtf": document(big), "small.txt.rtf": document(small)}
    if op is None or action in ("short", "EINTR", "EAGAIN"):
        clean = (0, None if to_stdout else b"", b"", whole)
        return None if left == clean else "not the documents of a run without a fault"
    verb = b"read" if op == "read" else b"write"
    if to_stdout:
        # Which documents a failed block of standard output breaks is the
        # shim's table's to judge; here the two paths must agree on it.
        status, _, stderr, _ = left
        lines = stderr.split(b"\r\n")
        ok = status == 1 and lines[-1] == b"" and set(lines[:-1]) == {b"Could not " + verb + b" " + (
            b"big.txt" if op == "read" else b"standard output")}
        return None if ok else "status %d and %r" % (status, stderr)
    if op == "flush":
        ok = left == (1, b"", b"Could not write big.txt.rtf\r\n", whole)
        return None if ok else "not the whole documents with the line for a failed close"
    if op == "write":
        return prefix_failure(left, whole, name, b"Could not write big.txt.rtf\r\n")
    return read_prefix_failure(left, big, small)


def chosen(mount, program, ring, big, small):
    """Why a run as the program chooses was not one that reads FUSE's file
    itself and writes through the ring, or None."""
    left, threads = run(mount, program, (None, "-", 0, "-", False), None)
    if left != (0, b"", b"", {"big.txt.rtf": document(big), "small.txt.rtf": document(small)}):
        return "not the documents"
    want = ({"self"}, {"worker" if ring else "self"}, {"self"})
    return None if who(threads, False) == want else "read and written by %s" % (who(threads, False),)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    program, probe = sys.argv[1:]
    why = missing()
    if why:
        skip(why)
    bounds.limit_files()
    ring = subprocess.run([probe], capture_output=True, check=True).stdout == b"io_uring\n"
    print("io: %s" % ("io_uring and the plain loop" if ring else "the plain loop only"))
    big, small = text(BIG, 7), text(5000, 3)
    work = tempfile.mkdtemp(prefix="scrivlet-overlap-")
    mount = None
    failures = 0
    try:
        mount = Mount(work)
        for name, data in (("big.txt", big), ("small.txt", small)):
            with open(os.path.join(mount.backing, name), "wb") as f:
                f.write(data)
        for row in rows():
            first, second = run(mount, program, row, "ring"), run(mount, program, row, "plain")
            why = check(row, ring, first, second, big, small)
            label = " ".join(str(part) for part in row)
            if why:
                failures += 1
                print("FAIL %s: %s" % (label, why))
            else:
                print("ok   %s" % label)
        why = chosen(mount, program, ring, big, small)
        if why:
            failures += 1
        print("%s as the program chooses%s" % ("FAIL" if why else "ok  ", ": " + why if why else ""))
    finally:
        if mount:
            mount.close()
        shutil.rmtree(work, ignore_errors=True)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()

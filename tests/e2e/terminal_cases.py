#!/usr/bin/env python3
"""scrivlet on pseudo-terminals in raw mode, as standard input and output.

In each session blocks are typed one at a time, each only once what the one
before it produced has arrived: so each is one read, and what was converted
so far must reach the terminal while the program waits for more.

Messages on a terminal name each file as typed, whatever its script. Under
Wine (SCRIVLET_RUNNER=wine, SCRIVLET_RUN_WITH=wine) standard error on a
terminal is a Windows console, and only that is checked: Wine's console
reads a terminal in its own way.
"""

import os
import pty
import select
import shlex
import subprocess
import sys
import time
import tty

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from expected import TIMES as PROLOGUE  # noqa: E402


# For each session, what is typed, and what the terminal must show once it
# has been read.
SESSIONS = {
    "Ctrl-Z ends its block; a held CR joins the next LF": [
        (b"ab\x1acd", b"ab"),             # Ctrl-Z drops the rest of its block only
        (b"ef\r", b"ef"),                 # a CR at the end of a block waits for the next
        (b"\ngh", b"\r\n\\par gh"),       # ... which begins with LF: one line end
        (b"\x1a", b"}"),                  # Ctrl-Z alone ends the input
    ],
    "a held CR, then a block shorter than the stale bytes after it": [
        (b"xy\x1a\x1a\x1a\x1a", b"xy"),     # leaves Ctrl-Z bytes behind in the buffer
        (b"abcd\r", b"abcd"),
        (b"efgh", b"\\'0Defgh"),          # the CR is a character of its own
        (b"\x1a", b"}"),
    ],
}


# Names whose messages a terminal shows as typed. (Wine's console shows a
# character past U+FFFF as two replacement characters: it is left out.)
MESSAGE_NAMES = ["Ωmega.txt", "Ελληνικά.txt", "日本語.txt", "café.txt"]
# What Wine's console adds around each line it draws: it hides the cursor.
CONSOLE_DRAWING = (b"\x1b[?25l", b"\x1b[?25h")


def raw_terminal():
    master, slave = pty.openpty()
    tty.setraw(slave)
    return master, slave


def arrival(master, expected, seconds=10):
    """Reads from the terminal until `expected` has arrived or time is up."""
    got = b""
    deadline = time.monotonic() + seconds
    while len(got) < len(expected):
        left = deadline - time.monotonic()
        if left <= 0 or not select.select([master], [], [], left)[0]:
            break
        try:
            got += os.read(master, 4096)
        except OSError:  # the program has gone and the terminal is closed
            break
    return got


def run_session(program, blocks):
    """Types the blocks into a session of the program; returns what went wrong."""
    keyboard, typed_into = raw_terminal()
    screen, shown_on = raw_terminal()
    proc = subprocess.Popen([program, "-I"], stdin=typed_into, stdout=shown_on, stderr=subprocess.PIPE)
    os.close(typed_into)
    os.close(shown_on)

    failures = []
    got = arrival(screen, PROLOGUE)
    if got != PROLOGUE:
        failures.append("before any input: %r, not %r" % (got, PROLOGUE))
    for number, (typed, shown) in enumerate(blocks, 1):
        if failures:
            break
        os.write(keyboard, typed)
        got = arrival(screen, shown)
        if got != shown:
            failures.append("block %d %r: the terminal showed %r, not %r" % (number, typed, got, shown))
        elif number < len(blocks) and proc.poll() is not None:
            failures.append("block %d %r: the program ended, but more input was to come" % (number, typed))
    try:
        status = proc.wait(timeout=10)
    except subprocess.TimeoutExpired:
        proc.kill()
        status = proc.wait()
        failures.append("the program did not end at the last block")
    errors = proc.stderr.read()
    if status != 0 or errors:
        failures.append("exit status %d, standard error %r" % (status, errors))
    os.close(keyboard)
    os.close(screen)
    return failures


def messages_shown(command):
    """What a terminal as standard error shows of the messages for the
    missing MESSAGE_NAMES; returns what went wrong."""
    screen, shown_on = raw_terminal()
    with open(os.devnull, "rb") as nothing:
        proc = subprocess.Popen(command + ["-"] + MESSAGE_NAMES, stdin=nothing, stdout=subprocess.DEVNULL,
                                stderr=shown_on)
    os.close(shown_on)
    want = b"".join(b"Could not open " + name.encode() + b"\r\n" for name in MESSAGE_NAMES)
    got = b""
    while True:
        more = arrival(screen, want[len(got):] or b"x", seconds=20 if not got else 2)
        if not more:
            break
        got += more
    os.close(screen)
    status = proc.wait(timeout=20)
    for drawing in CONSOLE_DRAWING:
        got = got.replace(drawing, b"")
    if got != want or status != 0:
        return ["status %d, the terminal showed %r, not %r" % (status, got, want)]
    return []


def main():
    program = os.environ.get("SCRIVLET_BIN")
    if not program:
        sys.exit("terminal_cases.py: set SCRIVLET_BIN to the program to test")
    run_with = shlex.split(os.environ.get("SCRIVLET_RUN_WITH", ""))
    failed = 0
    failures = messages_shown(run_with + [os.path.abspath(program)])
    print("%s messages name each file as typed, whatever its script" % ("FAIL" if failures else "ok  "))
    for failure in failures:
        print("  " + failure)
    failed += 1 if failures else 0
    if os.environ.get("SCRIVLET_RUNNER") == "wine":
        print("%d passed, %d failed (under Wine only the messages)" % (1 - failed, failed))
        return 1 if failed else 0
    for name, blocks in SESSIONS.items():
        failures = run_session(program, blocks)
        print("%s %s" % ("FAIL" if failures else "ok  ", name))
        for failure in failures:
            print("  " + failure)
        failed += 1 if failures else 0
    print("%d passed, %d failed" % (len(SESSIONS) + 1 - failed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Every read and every write of a run fails in turn, through a shim
preloaded into the built program (tests/fault/fault_shim.cpp).

For three runs (file to file; -O with several names into a file; -I from a
pipe into a file) the Nth read and the Nth write, for every N of the run,
fail with EIO and with ENOSPC, and meet EINTR, EAGAIN and a short count.

- A failure must give exactly the README's message, status 1, the inputs
  untouched, and in the output what was written before the failure, with no
  gap: the document it broke stops there; on standard output each document
  that the failed block held gets its line, and later documents are whole.
- EINTR, EAGAIN and a short count must lose nothing: the exact documents, no
  message, status 0.
- Never a crash, a hang or a sanitizer report (which would change the status
  or standard error).

SCRIVLET_BIN names the program and SCRIVLET_FAULT_SHIM the shim.
"""

import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from expected import document  # noqa: E402

FAILURES = ("EIO", "ENOSPC")
LOSE_NOTHING = ("EINTR", "EAGAIN", "short")


def text(size, seed):
    """Prose with every kind of byte the writer handles, CR LF line ends."""
    words = [b"plain", b"{brace}", b"back\\slash", b"tab\tbed", b"caf\xe9", b"\x80\xff", b"form\x0cfeed", b"x"]
    out = bytearray()
    state = seed
    while len(out) < size:
        state = (state * 1103515245 + 12345) & 0xFFFFFFFF
        out += words[(state >> 16) % len(words)]
        out += b"\r\n" if (state >> 8) % 9 == 0 else b" "
    return bytes(out[:size])


class Run:
    """One run of the program in a folder, with its calls logged."""

    def __init__(self, folder, args, stdin_data=None, fault=None):
        log = os.path.join(folder, "calls.log")
        if os.path.exists(log):
            os.unlink(log)
        env = dict(os.environ, LD_PRELOAD=os.path.abspath(os.environ["SCRIVLET_FAULT_SHIM"]), SCRIVLET_FAULT_LOG=log,
                   ASAN_OPTIONS="verify_asan_link_order=0:" + os.environ.get("ASAN_OPTIONS", ""))
        if fault:
            env["SCRIVLET_FAULT"] = fault
        with open(os.path.join(folder, "out"), "wb") as out:
            stdin = subprocess.DEVNULL
            if stdin_data is not None:
                reader, writer = os.pipe()
                os.write(writer, stdin_data)  # less than a pipe holds
                os.close(writer)
                stdin = reader
            program = os.path.abspath(os.environ["SCRIVLET_BIN"])
            done = subprocess.run([program] + args, cwd=folder, env=env, stdin=stdin, stdout=out,
                                  stderr=subprocess.PIPE, timeout=20)
            if stdin_data is not None:
                os.close(stdin)
        self.status = done.returncode
        self.stderr = done.stderr
        with open(log) as f:
            calls = [line.split() for line in f]
        self.reads = [int(result) for op, _, _, result in calls if op == "read"]
        self.writes = [int(size) for op, _, size, _ in calls if op == "write"]


class Scenario:
    """A command line, its inputs, and where each document goes."""

    def __init__(self, name, args, inputs, to_stdout, stdin_data=None):
        self.name = name
        self.args = args
        self.inputs = inputs              # {name: bytes}, read in this order; "standard input" for -I
        self.to_stdout = to_stdout
        self.stdin_data = stdin_data

    def documents(self, read_of=None):
        """Each input's name and document, the one in `read_of` (name,
        bytes read) made of only those bytes."""
        docs = []
        for name, data in self.inputs.items():
            if read_of and read_of[0] == name:
                data = read_of[1]
            docs.append((name, document(data)))
        return docs

    def output_name(self, name):
        return "standard output" if self.to_stdout else name + ".rtf"


def lay_out(folder, scenario):
    for name in os.listdir(folder):
        os.unlink(os.path.join(folder, name))
    for name, data in scenario.inputs.items():
        if scenario.stdin_data is None:
            with open(os.path.join(folder, name), "wb") as f:
                f.write(data)


def files_of(folder):
    seen = {}
    for name in os.listdir(folder):
        if name != "calls.log":
            with open(os.path.join(folder, name), "rb") as f:
                seen[name] = f.read()
    return seen


def expected_files(scenario, docs):
    """The folder after a run whose documents came out as `docs` (name,
    bytes written)."""
    files = {} if scenario.stdin_data is not None else dict(scenario.inputs)
    if scenario.to_stdout:
        files["out"] = b"".join(written for _, written in docs)
    else:
        files["out"] = b""
        for name, written in docs:
            files[name + ".rtf"] = written
    return files


def after_read_failure(scenario, clean, n):
    """What a run whose Nth read fails leaves: the input being read then
    ends there, with its line."""
    # The reads of each input, each input's last read returning 0.
    at, which = 0, 0
    for number, result in enumerate(clean.reads, 1):
        if number == n:
            break
        at += result
        if result == 0:
            which += 1
            at = 0
    name = list(scenario.inputs)[which]
    docs = scenario.documents((name, scenario.inputs[name][:at]))
    return expected_files(scenario, docs), b"Could not read %s\r\n" % name.encode()


def after_write_failure(scenario, clean, n):
    """What a run whose Nth write fails leaves. A document file stops at
    what was written before. On standard output the failed block breaks the
    documents whose end it held and the one being written when it went out;
    later documents start clean."""
    docs = scenario.documents()
    before = sum(clean.writes[:n - 1])
    block_end = before + clean.writes[n - 1]
    out_name = scenario.output_name
    if not scenario.to_stdout:
        at = 0
        for i, (name, full) in enumerate(docs):
            if before < at + len(full):
                docs[i] = (name, full[:before - at])
                return expected_files(scenario, docs), b"Could not write %s\r\n" % out_name(name).encode()
            at += len(full)
        raise AssertionError("a write past the documents")
    # The document being written when the block went out holds the byte
    # after the block; a failure of the last write, with nothing after it,
    # breaks only the documents whose end it held.
    written, broken, at = [], 0, 0
    for name, full in docs:
        start, end = at, at + len(full)
        at = end
        if end <= before or start > block_end:
            written.append((name, full))
        else:
            written.append((name, full[:max(0, before - start)]))
            broken += 1
    return expected_files(scenario, written), b"Could not write standard output\r\n" * broken


def check_run(scenario, folder, fault, want_files, want_stderr, want_status):
    run = Run(folder, scenario.args, scenario.stdin_data, fault)
    problems = []
    if run.status != want_status:
        problems.append("status %d, not %d" % (run.status, want_status))
    if run.stderr != want_stderr:
        problems.append("standard error %r, not %r" % (run.stderr, want_stderr))
    got = files_of(folder)
    for name in sorted(set(got) | set(want_files)):
        if got.get(name) != want_files.get(name):
            g, w = got.get(name), want_files.get(name)
            problems.append("%s: %s bytes, not %s; first difference at %s"
                            % (name, None if g is None else len(g), None if w is None else len(w),
                               first_difference(g or b"", w or b"")))
    return problems


def first_difference(a, b):
    for i, (x, y) in enumerate(zip(a, b)):
        if x != y:
            return i
    return min(len(a), len(b))


def main():
    for variable in ("SCRIVLET_BIN", "SCRIVLET_FAULT_SHIM"):
        if variable not in os.environ:
            sys.exit("fault_cases.py: set %s" % variable)
    piped = text(20000, 7)
    scenarios = [
        Scenario("file to file", ["-", "big", "small"],
                 {"big": text(2600000, 1), "small": text(3000, 2)}, to_stdout=False),
        Scenario("-O with several names into a file", ["-O", "a", "b", "c", "d"],
                 {"a": text(3000, 3), "b": text(9000, 4), "c": text(10, 5), "d": text(2000, 6)}, to_stdout=True),
        Scenario("-I from a pipe into a file", ["-I"], {"standard input": piped}, to_stdout=True, stdin_data=piped),
    ]
    failed = runs = 0
    with tempfile.TemporaryDirectory(prefix="scrivlet-faults-") as folder:
        for scenario in scenarios:
            lay_out(folder, scenario)
            clean = Run(folder, scenario.args, scenario.stdin_data)
            whole = expected_files(scenario, scenario.documents())
            problems = check_run(scenario, folder, None, whole, b"", 0)
            if problems:
                print("FAIL %s, no fault: %s" % (scenario.name, "; ".join(problems)))
                failed += 1
                continue
            for op, calls in (("read", len(clean.reads)), ("write", len(clean.writes))):
                for n in range(1, calls + 1):
                    for kind in FAILURES + LOSE_NOTHING:
                        lay_out(folder, scenario)
                        if kind in LOSE_NOTHING:
                            want = (whole, b"", 0)
                        elif op == "read":
                            want = after_read_failure(scenario, clean, n) + (1,)
                        else:
                            want = after_write_failure(scenario, clean, n) + (1,)
                        fault = "%s:%d:%s" % (op, n, kind)
                        problems = check_run(scenario, folder, fault, *want)
                        runs += 1
                        if problems:
                            failed += 1
                            print("FAIL %s, %s: %s" % (scenario.name, fault, "; ".join(problems)))
            print("ok   %s: %d reads and %d writes, each failed in turn" %
                  (scenario.name, len(clean.reads), len(clean.writes)))
    print("faults: %d runs, %d failed" % (runs, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())

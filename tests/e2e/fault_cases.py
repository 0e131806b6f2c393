#!/usr/bin/env python3
"""Every read, write, close and truncation of a run fails in turn, through a
shim preloaded into the built program (tests/fault/fault_shim.cpp).

For each run of the table below (file to file, over old documents too; -O
with several names into a file and into a pipe; -I from a pipe; -O over
inputs with a CR at the end of every read) the Nth call of each kind, for
every N of the run, fails with EIO and ENOSPC, and meets EINTR, EAGAIN and a
short count; the first and the last read and write also fail with EPERM and
EFBIG, errors that the program must report, not retry.

- A failure must give exactly the README's message, status 1, the inputs
  untouched, and in the output what was written before the failure, with no
  gap: the document it broke stops there; on standard output each document
  that the failed block held gets its line, and later documents are whole.
- A failed close of a document or of standard output is a failed write of
  it: the bytes are all there, but the system may not keep them.
- A failed truncation of an old document is `Could not create`: the old
  document is left whole, and the run goes on. A failed give-back of the
  room laid out past a finished document's end loses nothing.
- EINTR, EAGAIN and a short count must lose nothing: the exact documents, no
  message, status 0.
- Never a crash, a hang or a sanitizer report (which would change the status
  or standard error); each run is held to the bounds of bounds.py.

SCRIVLET_BIN names the program and SCRIVLET_FAULT_SHIM the shim.
"""

import concurrent.futures
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import bounds  # noqa: E402
import letters  # noqa: E402
from expected import doc, document  # noqa: E402
from harness import Row, differences, lay_out, look_at, run_rows  # noqa: E402

FAILURES = ("EIO", "ENOSPC")
LOSE_NOTHING = ("EINTR", "EAGAIN", "short")
# Errors that are failures all the same; tried on the first and last calls.
OTHER_FAILURES = ("EPERM", "EFBIG")
READ_BLOCK = 256 * 1024  # what one read of a file asks for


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

    def __init__(self, folder, scenario, fault=None):
        done = run_with_shim(folder, scenario.args, fault, scenario.stdin_data, scenario.into_pipe)
        self.status = done.returncode
        self.stderr = done.stderr
        calls = logged_calls(os.path.join(folder, "calls.log"))
        self.reads = [int(result) for op, _, _, result in calls if op == "read"]
        self.writes = [int(size) for op, _, size, _ in calls if op == "write"]
        self.closed = [(int(fd), path) for op, fd, path, _ in calls if op == "close"]
        self.truncated = [int(length) for op, _, length, _ in calls if op == "ftruncate"]

    def calls(self, op):
        return {"read": self.reads, "write": self.writes, "close": self.closed, "ftruncate": self.truncated}[op]


def run_with_shim(folder, args, fault, stdin_data, into_pipe, program=None, change=None, closed=()):
    """Runs the program in `folder` with the shim preloaded, its calls
    logged to calls.log there and `fault` made: standard input the bytes
    `stdin_data` through a pipe, the file it names if it is a string, or
    nothing; standard output the file `out` there, written through a pipe
    when `into_pipe`. `program` names one built beside SCRIVLET_BIN instead,
    `change` the bytes the shim changes in a file read again, and `closed`
    the standard descriptors the program starts without. Returns the
    finished run; raises Runaway where it was ended at a bound."""
    log = os.path.join(folder, "calls.log")
    if os.path.exists(log):
        os.unlink(log)
    # The shim sees the program's own calls only: its streams take the
    # plain path (the kernel's reads and writes have a table of their own).
    env = dict(os.environ, LD_PRELOAD=os.path.abspath(os.environ["SCRIVLET_FAULT_SHIM"]), SCRIVLET_FAULT_LOG=log,
               SCRIVLET_IO="plain", ASAN_OPTIONS="verify_asan_link_order=0:" + os.environ.get("ASAN_OPTIONS", ""))
    if fault:
        env["SCRIVLET_FAULT"] = fault
    if change:
        env["SCRIVLET_CHANGE"] = ",".join("%x:%x" % pair for pair in change)
    out_path = os.path.join(folder, "out")
    stdin = subprocess.DEVNULL
    if isinstance(stdin_data, str):
        stdin = os.open(stdin_data, os.O_RDONLY)
    elif stdin_data is not None:
        stdin, writer = os.pipe()
        os.write(writer, stdin_data)  # less than a pipe holds
        os.close(writer)
    binary = os.path.abspath(os.environ["SCRIVLET_BIN"])
    program = os.path.join(os.path.dirname(binary), program) if program else binary
    try:
        with open(out_path, "wb") as out:
            done = bounds.run([program] + args, cwd=folder, env=env, stdin=stdin,
                              stdout=subprocess.PIPE if into_pipe else out,
                              preexec_fn=(lambda: [os.close(fd) for fd in closed]) if closed else None)
    finally:
        if stdin_data is not None:
            os.close(stdin)
    if into_pipe:
        with open(out_path, "wb") as out:
            out.write(done.stdout)
    return done


def logged_calls(log):
    """The calls the shim logged, each (op, fd, size or path, result)."""
    calls = []
    with open(log) as f:
        for line in f:
            op, fd, rest = line.rstrip("\n").split(" ", 2)
            size, result = rest.rsplit(" ", 1)
            calls.append((op, fd, size, result))
    return calls


class Scenario:
    """A command line, its inputs, and where each document goes."""

    def __init__(self, name, args, inputs, to_stdout, stdin_data=None, old_documents=None, into_pipe=False,
                 kinds=FAILURES + LOSE_NOTHING, first_writes=None):
        self.name = name
        self.args = args
        self.inputs = inputs              # {name: bytes}, read in this order; "standard input" for -I
        self.to_stdout = to_stdout
        self.stdin_data = stdin_data
        self.old_documents = old_documents or {}  # {name: bytes} of document files there before
        self.into_pipe = into_pipe        # standard output a pipe, not the file "out"
        self.kinds = kinds                # what each call meets in turn
        self.first_writes = first_writes  # only these first writes and the last fail, when set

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


def files_before(scenario):
    files = dict(scenario.old_documents)
    if scenario.stdin_data is None:
        files.update(scenario.inputs)
    return files


def files_of(folder):
    return {name: data for name, data in look_at(folder).items() if name != "calls.log"}


def expected_files(scenario, docs):
    """The folder after a run whose documents came out as `docs` (name,
    bytes written, or None for a document left as it was)."""
    files = files_before(scenario)
    if scenario.to_stdout:
        files["out"] = b"".join(written for _, written in docs)
    else:
        files["out"] = b""
        for name, written in docs:
            if written is not None:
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
    return expected_files(scenario, docs), b"Could not read %s\r\n" % name.encode(), 1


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
                return expected_files(scenario, docs), b"Could not write %s\r\n" % out_name(name).encode(), 1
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
    return expected_files(scenario, written), b"Could not write standard output\r\n" * broken, 1


def after_close_failure(scenario, clean, n):
    """What a run whose Nth close fails leaves: every byte, but a document
    file, or standard output that documents were written to, whose close
    failed is reported; the close of an input changes nothing."""
    whole = expected_files(scenario, scenario.documents())
    fd, path = clean.closed[n - 1]
    if path.endswith(".rtf"):
        return whole, b"Could not write %s\r\n" % os.path.basename(path).encode(), 1
    if fd == 1 and scenario.to_stdout:
        return whole, b"Could not write standard output\r\n", 1
    return whole, b"", 0


def after_truncation_failure(scenario, clean, n):
    """What a run whose Nth truncation fails leaves: where it cut an old
    document, that document as it was, its line, and every other document
    written; where it gave back the room laid out past a finished
    document's end, every document whole."""
    if clean.truncated[n - 1] != 0:
        return expected_files(scenario, scenario.documents()), b"", 0
    cuts = clean.truncated[:n].count(0)
    cut = [name for name in scenario.inputs if name + ".rtf" in scenario.old_documents][cuts - 1]
    docs = [(name, None if name == cut else written) for name, written in scenario.documents()]
    return expected_files(scenario, docs), b"Could not create %s.rtf\r\n" % cut.encode(), 0


AFTER_FAILURE = {"read": after_read_failure, "write": after_write_failure, "close": after_close_failure,
                 "ftruncate": after_truncation_failure}


def outcome(status, stderr, want_files, got_files, want_stderr, want_status):
    """What went wrong in a run: its status, standard error and folder."""
    return (differences({"exit status": want_status, "standard error": want_stderr},
                        {"exit status": status, "standard error": stderr}) +
            differences(want_files, got_files, sort=True))


def check_run(scenario, folder, fault, want_files, want_stderr, want_status):
    try:
        run = Run(folder, scenario, fault)
    except bounds.Runaway as runaway:
        return [str(runaway) + ": ended"]
    return outcome(run.status, run.stderr, want_files, files_of(folder), want_stderr, want_status)


def faults_of(scenario, clean):
    """Each fault to try on the scenario, with what it must leave."""
    whole = (expected_files(scenario, scenario.documents()), b"", 0)
    for op in ("read", "write", "close", "ftruncate"):
        calls = len(clean.calls(op))
        for n in range(1, calls + 1):
            if op == "write" and scenario.first_writes and scenario.first_writes < n < calls:
                continue
            kinds = scenario.kinds
            if op in ("read", "write") and n in (1, calls):
                kinds = kinds + OTHER_FAILURES
            if op in ("close", "ftruncate"):
                kinds = ("EIO", "EINTR")
            for kind in kinds:
                if kind in LOSE_NOTHING:
                    # A close is not made again: after EINTR the descriptor
                    # is gone, and what was written stays.
                    want = whole
                else:
                    want = AFTER_FAILURE[op](scenario, clean, n)
                yield "%s:%d:%s" % (op, n, kind), want


def try_fault(scenario, fault, want):
    """One run with `fault`, in a folder of its own; returns what went wrong."""
    with tempfile.TemporaryDirectory(prefix="scrivlet-faults-") as folder:
        lay_out(folder, files_before(scenario))
        return check_run(scenario, folder, fault, *want)


class Fixed:
    """A run with given faults and what it must give, in numbers of its own:
    the sizes of reads and writes, and what a failed wait or an interrupted
    open must lead to, do not come from a clean run."""

    def __init__(self, name, args, files, fault, stdout=b"", stderr=b"", status=0, created=None, stdin=None,
                 stdout_to="file", calls=None, program=None, change=None, closed=()):
        self.name, self.args, self.files, self.fault = name, args, files, fault
        self.program, self.change, self.closed = program, change, closed
        self.stdout, self.stderr, self.status = stdout, stderr, status
        self.created = created or {}
        self.stdin = stdin          # bytes through a pipe, a file's path, or None for nothing
        self.stdout_to = stdout_to  # "file" (out, a file of its own) or "pipe"
        # (op, fd, sizes) that the log must show first, or None; the fd
        # "named" stands for the descriptors of named files.
        self.calls = calls


def run_fixed(row):
    """Runs the row in a folder of its own; returns what went wrong."""
    with tempfile.TemporaryDirectory(prefix="scrivlet-faults-") as folder:
        lay_out(folder, row.files)
        try:
            done = run_with_shim(folder, row.args, row.fault, row.stdin, row.stdout_to == "pipe", row.program,
                                 row.change, row.closed)
        except bounds.Runaway as runaway:
            return [str(runaway) + ": ended"]
        want = dict(row.files, out=row.stdout, **row.created)
        problems = outcome(done.returncode, done.stderr, want, files_of(folder), row.stderr, row.status)
        if row.calls:
            op, fd, sizes = row.calls
            made = [int(size) for o, f, size, _ in logged_calls(os.path.join(folder, "calls.log"))
                    if o == op and (f == str(fd) or fd == "named" and int(f) > 2)]
            if made[:len(sizes)] != sizes:
                problems.append("%s on %s: %r, not at first %r" % (op, fd, made[:len(sizes) + 2], sizes))
        return problems


def changed_between_readings():
    """A drop target reads a text again, from its start, where it looked like
    UTF-8 until a byte said otherwise; a byte that another program changed
    meanwhile, anywhere in what was read first, gives no document and its
    line. So does one past what the first reading took: the file was
    written while it was read."""
    head = "café ".encode("utf-8")
    text_bytes = head + bytes(ord("a") + i % 26 for i in range(5000)) + b" \xe9t\xe9\r\n"
    large = head + b"\xe9t\xe9 " + b"x" * (400 * 1000) + b"\r\n"
    said = b"Could not read f.txt: it changed while it was read; drop it again once it is saved\r\n"

    def changed(data, change):
        data = bytearray(data)
        for at, byte in change:
            data[at] = byte
        return bytes(data)

    rows = []
    changes = [("a byte in the middle", [(2500, ord("!"))]),
               ("the first byte", [(0, ord("C"))]),
               ("the last byte", [(len(text_bytes) - 1, ord("."))]),
               ("two bytes 2 KiB apart, swapped", [(10, text_bytes[10 + 2048]), (10 + 2048, text_bytes[10])]),
               ("the same bit at bytes 10 and 2058", [(10, text_bytes[10] ^ 1), (2058, text_bytes[2058] ^ 1)])]
    for label, change in changes:
        rows.append(Fixed("changed between a drop target's two readings, %s: no document" % label, ["f.txt"],
                          {"f.txt": text_bytes}, None, stdin=b"\r\n", program="scrivlet-drop", change=change,
                          created={"f.txt": changed(text_bytes, change)}, stderr=said, status=1))
    letter = "Chère Madame,\r\n".encode("utf-8") * 40000
    body, _ = letters.expected("f.txt", letter)
    rows.append(Fixed("the room laid out for a drop target's document is refused: the same document", ["f.txt"],
                      {"f.txt": letter}, "fallocate:1:EOPNOTSUPP", stdin=b"\r\n", program="scrivlet-drop",
                      created={"f.txt": letter, "f.txt.rtf": doc(body)},
                      calls=("fallocate", "named", room_asked(len(letter)))))
    late = [(300000, ord("!"))]
    read = changed(large, late)
    rows.append(Fixed("changed past what a drop target's first reading took: no document", ["f.txt"],
                      {"f.txt": large}, None, stdin=b"\r\n", program="scrivlet-drop", change=late,
                      created={"f.txt": read}, stderr=said, status=1))
    return rows


def drop_target_failures():
    """A drop target writes each document into a new file that takes the
    old one's place only when it is whole: a write or a read that fails
    leaves the old document as it was, nothing beside it, and says so."""
    old = b"{\\rtf1 the old document}"
    text_bytes = "Chère Madame,\r\n".encode("utf-8") * 40000
    return [
        Fixed("a drop target's write meets a full disk: the old document is kept", ["letter.txt"],
              {"letter.txt": text_bytes, "letter.txt.rtf": old}, "write:1:ENOSPC", stdin=b"\r\n",
              program="scrivlet-drop", status=1,
              stderr=b"Could not write letter.txt.rtf: the disk is full; make room on it, then drop the text again;"
                     b" the old letter.txt.rtf is kept as it was\r\n"),
        Fixed("a drop target's second read fails: the old document is kept", ["letter.txt"],
              {"letter.txt": text_bytes, "letter.txt.rtf": old}, "read:2:EIO", stdin=b"\r\n",
              program="scrivlet-drop", status=1,
              stderr=b"Could not read letter.txt; the old letter.txt.rtf is kept as it was\r\n"),
        # The document is whole, but cannot be put in the old one's place:
        # its close fails, its name cannot be made, or the old one cannot
        # be replaced (an immutable file).
        Fixed("a drop target's finished document fails to close: the old document is kept", ["letter.txt"],
              {"letter.txt": text_bytes, "letter.txt.rtf": old}, "close:1:EIO", stdin=b"\r\n",
              program="scrivlet-drop", status=1,
              stderr=b"Could not write letter.txt.rtf; the old letter.txt.rtf is kept as it was\r\n"),
        *[Fixed("a drop target's finished document cannot be named (%s): the old document is kept" % error,
                ["letter.txt"], {"letter.txt": text_bytes, "letter.txt.rtf": old}, "linkat:1:" + error,
                stdin=b"\r\n", program="scrivlet-drop", status=1,
                stderr=b"Could not write letter.txt.rtf" + reason + b"; the old letter.txt.rtf is kept as it was\r\n")
          for error, reason in (("EACCES", b": you are not allowed to write in its folder; copy the text to a folder"
                                           b" of your own, such as Documents, and drop it from there"),
                                ("EXDEV", b""),
                                ("EROFS", b": the disk is read-only; copy the text to a disk you may write to, then"
                                          b" drop the text again"))],
        Fixed("a drop target cannot replace an immutable old document: it is kept", ["letter.txt"],
              {"letter.txt": text_bytes, "letter.txt.rtf": old}, "rename:1:EPERM", stdin=b"\r\n",
              program="scrivlet-drop", status=1,
              stderr=b"Could not write letter.txt.rtf: you are not allowed to write in its folder; copy the text to a"
                     b" folder of your own, such as Documents, and drop it from there; the old letter.txt.rtf is kept"
                     b" as it was\r\n"),
        # Read once, as UTF-8 throughout, and written meanwhile past what was
        # read so far: the document would be of neither version.
        Fixed("a drop target's text is written while it is read: the old document is kept", ["letter.txt"],
              {"letter.txt": text_bytes, "letter.txt.rtf": old}, "read:1:change", stdin=b"\r\n",
              program="scrivlet-drop", status=1, change=[(500000, ord("!"))],
              created={"letter.txt": text_bytes[:500000] + b"!" + text_bytes[500001:]},
              stderr=b"Could not read letter.txt: it changed while it was read; drop it again once it is saved;"
                     b" the old letter.txt.rtf is kept as it was\r\n"),
    ]


def room_asked(size):
    """The room the program asks to lay out for the document of a large
    text of `size` bytes: a quarter more, where the tests' folder is on
    ext4, the one file system it lays room out on."""
    kind = subprocess.run(["stat", "-f", "-c", "%T", tempfile.gettempdir()], capture_output=True, text=True)
    return [size + size // 4] if kind.stdout.strip() == "ext2/ext3" else []


def fixed_rows():
    small = {"a": text(3000, 11), "b": text(100, 12), "c": text(5000, 13)}
    letters = b"abcdefghij" * 30000  # 300,000 bytes that are all literal characters
    long_doc = text(2 * 1024 * 1024, 14)
    piece = 1024 * 1024
    return [
        # Sizes: each is the program's own, and must not drift.
        Fixed("-O over small files into a file of its own is one write", ["-O", "a", "b", "c"], small, None,
              stdout=b"".join(document(small[n]) for n in "abc"),
              calls=("write", 1, [sum(len(document(small[n])) for n in "abc")])),
        Fixed("a document over 1 MiB starts with a write of exactly 1 MiB", ["-", "long"], {"long": long_doc}, None,
              created={"long.rtf": document(long_doc)}, calls=("write", "named", [piece, piece])),
        Fixed("the room laid out for a document is refused: the same document", ["-", "long"], {"long": long_doc},
              "fallocate:1:ENOSPC", created={"long.rtf": document(long_doc)},
              calls=("fallocate", "named", room_asked(len(long_doc)))),
        Fixed("a file is read in requests of exactly 256 KiB", ["-", "long"], {"long": long_doc}, None,
              created={"long.rtf": document(long_doc)}, calls=("read", "named", [READ_BLOCK] * 5)),
        Fixed("the second read of a 300,000-byte file fails: the first 262,144 characters", ["-", "letters"],
              {"letters": letters}, "read:2:EIO", stderr=b"Could not read letters\r\n", status=1,
              created={"letters.rtf": document(letters[:262144])}),
        Fixed("a device is read in requests of 64 KiB: the second fails, 65,536 characters are kept", ["-I"], {},
              "read:2:EIO", stdin="/dev/zero", stdout=document(bytes(65536)),
              stderr=b"Could not read standard input\r\n", status=1),
        # Without standard descriptors, and without /dev/null to stand in for
        # them, the input opens as descriptor 0 and nothing written reaches a
        # file it was not meant for: the write to standard output fails.
        Fixed("standard descriptors closed and /dev/null failing to open: the write fails", ["-O", "a"],
              {"a": small["a"]}, "open:1:ENOMEM", closed=(0, 1, 2), status=1),
        # A wait that itself fails is a failed read or write, never retried.
        Fixed("a failed wait for standard input (EINVAL)", ["-I"], {}, "read:1:EAGAIN,poll:1:EINVAL", stdin=b"lost",
              stdout=document(b""), stderr=b"Could not read standard input\r\n", status=1),
        Fixed("a failed wait for standard input (ENOMEM)", ["-I"], {}, "read:1:EAGAIN,poll:1:ENOMEM", stdin=b"lost",
              stdout=document(b""), stderr=b"Could not read standard input\r\n", status=1),
        Fixed("a failed wait for standard output (EINVAL)", ["-O", "a"], small, "write:1:EAGAIN,poll:1:EINVAL",
              stderr=b"Could not write standard output\r\n", status=1, stdout_to="pipe"),
        Fixed("a failed wait for a document file (ENOMEM)", ["-", "a", "b"], small, "write:1:EAGAIN,poll:1:ENOMEM",
              stderr=b"Could not write a.rtf\r\n", status=1, created={"a.rtf": b"", "b.rtf": document(small["b"])}),
        *changed_between_readings(),
        *drop_target_failures(),
        # An interrupted open is made again.
        Fixed("the open of an input is interrupted", ["-", "a", "b"], small, "open:1:EINTR",
              created={"a.rtf": document(small["a"]), "b.rtf": document(small["b"])}),
        Fixed("the open of a document is interrupted", ["-", "a", "b"], small, "open:2:EINTR,open:4:EINTR",
              created={"a.rtf": document(small["a"]), "b.rtf": document(small["b"])}),
    ]


def main():
    for variable in ("SCRIVLET_BIN", "SCRIVLET_FAULT_SHIM"):
        if variable not in os.environ:
            sys.exit("fault_cases.py: set %s" % variable)
    piped = text(20000, 7)
    several = {"a": text(3000, 3), "b": text(9000, 4), "c": text(10, 5), "d": text(2000, 6)}
    # The CR that ends each read is held until the next read says whether an
    # LF follows: a write that fails meanwhile must not carry it over.
    cr_ends_each_read = (b"x" * (READ_BLOCK - 1) + b"\r") * 5 + b"tail"
    scenarios = [
        Scenario("file to file", ["-", "big", "small"],
                 {"big": text(2600000, 1), "small": text(3000, 2)}, to_stdout=False),
        Scenario("file to file over longer old documents", ["-", "big", "small"],
                 {"big": text(1200000, 8), "small": text(3000, 9)}, to_stdout=False,
                 old_documents={"big.rtf": b"old" * 500000, "small.rtf": b"old" * 5000}, kinds=("EIO",)),
        Scenario("-O with several names into a file", ["-O", "a", "b", "c", "d"], several, to_stdout=True),
        Scenario("-O with several names into a pipe", ["-O", "a", "b", "c", "d"], several, to_stdout=True,
                 into_pipe=True, kinds=("EIO", "EINTR", "short")),
        Scenario("-I from a pipe into a file", ["-I"], {"standard input": piped}, to_stdout=True, stdin_data=piped),
        Scenario("-O over inputs with a CR at the end of every read", ["-O", "crs", "small"],
                 {"crs": cr_ends_each_read, "small": text(3000, 10)}, to_stdout=True, into_pipe=True,
                 kinds=("EIO",), first_writes=3),
    ]
    rows = [Row(scenario.name, lambda scenario=scenario: every_fault(scenario)) for scenario in scenarios]
    rows += [Row(row.name, lambda row=row: run_fixed(row)) for row in fixed_rows()]
    return run_rows(rows, title="faults: ")


def every_fault(scenario):
    """The scenario without a fault, then with each fault in turn, in
    threads; returns the problems and what was tried."""
    with tempfile.TemporaryDirectory(prefix="scrivlet-faults-") as folder:
        lay_out(folder, files_before(scenario))
        clean = Run(folder, scenario)
        whole = expected_files(scenario, scenario.documents())
        problems = check_run(scenario, folder, None, whole, b"", 0)
    if problems:
        return ["no fault: " + p for p in problems]
    tried = list(faults_of(scenario, clean))
    rows = [Row(fault, lambda fault=fault, want=want: try_fault(scenario, fault, want)) for fault, want in tried]
    with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count()) as pool:
        results = pool.map(lambda row: row.check(), rows)
        problems = [f"{row.name}: {p}" for row, found in zip(rows, results) for p in found]
    return problems, "%d reads, %d writes, %d closes and %d truncations, each failed in turn" % (
        len(clean.reads), len(clean.writes), len(clean.closed), len(clean.truncated))


if __name__ == "__main__":
    sys.exit(main())

"""Runs the built program on a table of cases, each in a fresh folder.

SCRIVLET_BIN names the program; SCRIVLET_RUN_WITH, when set, is a command
(split like a shell word list) that the program is run with.
"""

import concurrent.futures
import os
import pwd
import resource
import shlex
import shutil
import signal
import socket
import stat
import subprocess
import tempfile
import threading
import time
import traceback
from dataclasses import dataclass, field

import bounds


@dataclass(frozen=True)
class Symlink:
    target: str


@dataclass(frozen=True)
class HardLink:
    to: str


@dataclass(frozen=True)
class Directory:
    pass


@dataclass(frozen=True)
class WithMode:
    """A file of given permission bits."""
    content: bytes
    mode: int


@dataclass(frozen=True)
class ReadOnlyFolder:
    """A folder in which no one but root may make a file; it is made where
    it stands among a case's files, so that the files before it are in it."""
    pass


@dataclass(frozen=True)
class Unreadable:
    """A file that no one but root may read."""
    content: bytes


@dataclass(frozen=True)
class FileInFolder:
    """A standard stream connected to a file of the case's folder."""
    name: str
    append: bool = False


@dataclass(frozen=True)
class BrokenPipe:
    """Standard output is a pipe whose reader has gone."""
    sigpipe_ignored: bool = False


@dataclass(frozen=True)
class NonBlockingPipeIn:
    """Standard input is a pipe set non-blocking, as a parent may share it:
    the pieces are written one after another, `pause` seconds apart."""
    pieces: tuple
    pause: float


@dataclass(frozen=True)
class MessagesIn:
    """Standard input is a socket that keeps message boundaries, each piece
    one message: each read returns one piece, as a pipe written in small
    pieces by a slow writer would."""
    pieces: tuple


@dataclass(frozen=True)
class HeldOpen:
    """Standard input is a pipe that stays open, with nothing in it, until
    the program ends: a program that waits for input never ends."""


@dataclass(frozen=True)
class Here:
    """An argument: the absolute path of `path` in the case's folder."""
    path: str


@dataclass(frozen=True)
class LateNonBlockingPipeOut:
    """Standard output is a pipe set non-blocking whose reader starts
    `delay` seconds late; what it reads is compared as standard output."""
    delay: float


MERGED = "merged with standard output"

# Fixtures that only some ways of running the program can give. A case that
# uses one names it in `needs`; a runner that lacks it skips the case.
LINUX_FILES = "Linux's /dev/full and /proc/self/mem"
LINKS = "symbolic and hard links"
CLOSED_DESCRIPTORS = "standard descriptors closed at start"
SIGPIPE = "death by SIGPIPE"
NONBLOCKING = "non-blocking pipes shared with the program"
LIMITS = "resource limits and signal dispositions set for the program"
UNPRIVILEGED = "a user who is not root"
MESSAGES = "a socket that keeps message boundaries as standard input"
NAME_BYTES = "names written in messages byte for byte"
ANSI_MESSAGES = "names written in messages in the Windows ANSI code page 1252"
MODES = "file modes made by the umask"
X86_64_CPUS = "x86-64 processors that qemu-x86_64 emulates"
UTF8_COMMAND = "scrivlet-utf8, which is built for Linux alone"
PATH_LIMIT = "a limit of 4096 bytes on a path, as Linux has"
WINDOWS_FILES = "Windows's rules for names, its drives and its read-only attribute"


@dataclass
class Case:
    name: str
    args: list  # strings, bytes, or Here
    files: dict = field(default_factory=dict)
    stdin: object = b""  # bytes, a FileInFolder, a NonBlockingPipeIn, or a path outside the folder
    stdout_to: object = None  # None (captured), a FileInFolder, a BrokenPipe, a LateNonBlockingPipeOut, or a path
    stderr_to: object = None  # None (captured) or MERGED
    closed: tuple = ()  # standard descriptors the program starts without
    # {"nofile": N, "fsize": BYTES}; SIGXFSZ is then ignored, unless "xfsz" is "default"
    limits: dict = field(default_factory=dict)
    unprivileged: bool = False  # run as a user who is not root, nobody when the tests run as root
    stdout: bytes = b""
    stderr: bytes = b""
    status: int = 0
    created: dict = field(default_factory=dict)  # files expected afterwards beyond `files`
    changed: dict = field(default_factory=dict)  # files of `files` whose bytes change
    needs: tuple = ()  # fixtures from the list above
    program: str = "scrivlet"  # or one of the drop targets built beside it
    umask: object = None  # the umask the program starts with, where it matters
    modes: dict = field(default_factory=dict)  # permission bits of files afterwards
    cpu: str = ""  # a qemu-x86_64 -cpu model to run the program on, as "max,-avx2"


def fixtures_used(case):
    """The fixtures a case uses, as its `needs` must name them."""
    used = set()
    paths = [case.stdin, case.stdout_to] + [f.target for f in case.files.values() if isinstance(f, Symlink)]
    if any(isinstance(p, str) and p.startswith(("/dev/full", "/proc/")) for p in paths):
        used.add(LINUX_FILES)
    if any(isinstance(f, (Symlink, HardLink)) for f in case.files.values()):
        used.add(LINKS)
    if case.closed:
        used.add(CLOSED_DESCRIPTORS)
    if case.program == "scrivlet-utf8":
        used.add(UTF8_COMMAND)
    if isinstance(case.stdout_to, BrokenPipe) and not case.stdout_to.sigpipe_ignored:
        used.add(SIGPIPE)
    if isinstance(case.stdin, NonBlockingPipeIn) or isinstance(case.stdout_to, LateNonBlockingPipeOut):
        used.add(NONBLOCKING)
    if case.limits:
        used.add(LIMITS)
    if case.unprivileged:
        used.add(UNPRIVILEGED)
    if isinstance(case.stdin, MessagesIn):
        used.add(MESSAGES)
    if case.umask is not None or case.modes:
        used.add(MODES)
    if case.cpu:
        used.add(X86_64_CPUS)
    return used


def the_program(name="scrivlet"):
    """SCRIVLET_BIN, or the program `name` built beside it."""
    program = os.environ["SCRIVLET_BIN"]
    if name != "scrivlet":
        stem, extension = os.path.splitext(program)
        program = os.path.join(os.path.dirname(program), name + extension)
    if os.sep in program:  # the cases run in folders of their own
        program = os.path.abspath(program)
    return program


def argument(a, folder):
    if isinstance(a, Here):
        return os.path.join(folder, a.path)
    return os.fsdecode(a) if isinstance(a, bytes) else a


def command_for(case, program, folder):
    run_with = shlex.split(os.environ.get("SCRIVLET_RUN_WITH", ""))
    if case.cpu:
        run_with = ["qemu-x86_64", "-cpu", case.cpu]
    return run_with + [program] + [argument(a, folder) for a in case.args]


def open_to_all(path):
    """Whether every user may pass through each folder above `path`."""
    path = os.path.abspath(path)
    while True:
        if not os.stat(path).st_mode & 0o001:
            return False
        if path == os.path.dirname(path):
            return True
        path = os.path.dirname(path)


def folder_base(unprivileged):
    """Where a case's folder is made: the usual temporary folder, or for a
    case run as another user one that user can reach (the tests' own
    temporary folder may be in root's home, mode 700)."""
    if not unprivileged:
        return None
    for base in (tempfile.gettempdir(), "/tmp", "/var/tmp"):
        if os.path.isdir(base) and open_to_all(base):
            return base
    raise RuntimeError("no temporary folder that every user can reach")


def lay_out(folder, files):
    for name, content in files.items():
        path = os.path.join(folder, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        if isinstance(content, Symlink):
            os.symlink(content.target, path)
        elif isinstance(content, HardLink):
            os.link(os.path.join(folder, content.to), path)
        elif isinstance(content, Directory):
            os.makedirs(path, exist_ok=True)
        elif isinstance(content, ReadOnlyFolder):
            os.makedirs(path, exist_ok=True)
            os.chmod(path, 0o555)
        elif isinstance(content, WithMode):
            with open(path, "wb") as f:
                f.write(content.content)
            os.chmod(path, content.mode)
        elif isinstance(content, Unreadable):
            with open(path, "wb") as f:
                f.write(content.content)
            os.chmod(path, 0)
        else:
            with open(path, "wb") as f:
                f.write(content)


def look_at(folder):
    """Every entry below the folder: bytes for files, the kind for the rest."""
    seen = {}
    for root, dirs, names in os.walk(folder):
        for name in dirs + names:
            path = os.path.join(root, name)
            key = os.path.relpath(path, folder)
            if os.path.islink(path):
                seen[key] = Symlink(os.readlink(path))
            elif os.path.isdir(path):
                seen[key] = Directory()
            else:
                with open(path, "rb") as f:
                    seen[key] = f.read()
    return seen


def expected_folder(case, folder):
    expect = {}
    for name, content in {**case.files, **case.changed, **case.created}.items():
        if isinstance(content, HardLink):
            content = expect[content.to]
        if isinstance(content, Unreadable):
            content = content.content
        if isinstance(content, ReadOnlyFolder):
            content = Directory()
        if isinstance(content, WithMode):
            content = content.content
        expect[name] = content
        parent = os.path.dirname(name)
        while parent:
            expect.setdefault(parent, Directory())
            parent = os.path.dirname(parent)
    return expect


def messages_socket():
    """A socket that keeps message boundaries: its reading end for the
    program, its writing end for the feeder."""
    reader, writer = socket.socketpair(socket.AF_UNIX, socket.SOCK_SEQPACKET)
    return reader.detach(), writer


def send_messages(writer, pieces):
    """Sends each piece as one message, then closes the socket. The socket
    holds a few hundred messages, so this goes on while the program reads."""
    try:
        for piece in pieces:
            writer.send(piece)
    except OSError:  # the program is gone: its output says why
        pass
    writer.close()


def unprivileged_ids():
    """The user and group to run as: ours, or nobody's when we are root."""
    if os.geteuid() != 0:
        return None
    nobody = pwd.getpwnam("nobody")
    return nobody.pw_uid, nobody.pw_gid


def open_to(folder, ids):
    """Lets the user `ids` (uid, gid) into the folder and change what is in it."""
    for root, dirs, names in os.walk(folder):
        for name in [root] + [os.path.join(root, n) for n in dirs + names]:
            if not os.path.islink(name):
                os.chown(name, *ids)


def non_blocking_pipe():
    """A pipe whose reading and writing ends both are non-blocking, for the
    program and its parent alike: the flag belongs to the shared file."""
    reader, writer = os.pipe()
    os.set_blocking(reader, False)
    os.set_blocking(writer, False)
    return reader, writer


def feed(writer, pipe_in):
    """Writes the pieces into the pipe with pauses between them, then closes it."""
    os.set_blocking(writer, True)
    try:
        for i, piece in enumerate(pipe_in.pieces):
            if i:
                time.sleep(pipe_in.pause)
            os.write(writer, piece)
    except BrokenPipeError:  # the program is gone: its output says why
        pass
    os.close(writer)


class LateReader(threading.Thread):
    """Reads a pipe to its end, starting late."""

    def __init__(self, reader, delay):
        super().__init__()
        self.reader, self.delay, self.data = reader, delay, b""

    def run(self):
        time.sleep(self.delay)
        os.set_blocking(self.reader, True)
        while True:
            chunk = os.read(self.reader, 65536)
            if not chunk:
                break
            self.data += chunk
        os.close(self.reader)

    def finish(self):
        self.join(timeout=20)
        return self.data


def run_case(case):
    """Returns a list of differences; empty when the case passes."""
    ids = unprivileged_ids() if case.unprivileged else None
    with tempfile.TemporaryDirectory(prefix="scrivlet-e2e-", dir=folder_base(ids)) as folder:
        program = the_program(case.program)
        if ids:
            # A copy the other user can reach, wherever the build is.
            tools = os.path.join(folder, ".program")
            os.mkdir(tools)
            program = shutil.copy(program, tools)
            os.chmod(folder, 0o755)
        lay_out(folder, case.files)
        opened = []

        def open_stream(target, mode):
            if isinstance(target, FileInFolder):
                flags = os.O_RDONLY if mode == "r" else os.O_WRONLY | os.O_CREAT | (
                    os.O_APPEND if target.append else os.O_TRUNC)
                fd = os.open(os.path.join(folder, target.name), flags, 0o666)
            else:
                fd = os.open(target, os.O_RDONLY if mode == "r" else os.O_WRONLY)
            opened.append(fd)
            return fd

        stdin_bytes = None
        feeder = None
        if isinstance(case.stdin, bytes):
            stdin = subprocess.PIPE
            stdin_bytes = case.stdin
        elif isinstance(case.stdin, NonBlockingPipeIn):
            stdin, writer = non_blocking_pipe()
            opened.append(stdin)
            feeder = threading.Thread(target=feed, args=(writer, case.stdin))
        elif isinstance(case.stdin, MessagesIn):
            stdin, writer = messages_socket()
            opened.append(stdin)
            feeder = threading.Thread(target=send_messages, args=(writer, case.stdin.pieces))
        elif isinstance(case.stdin, HeldOpen):
            stdin, writer = os.pipe()
            opened += [stdin, writer]
        else:
            stdin = open_stream(case.stdin, "r")

        late_reader = None
        if case.stdout_to is None:
            stdout = subprocess.PIPE
        elif isinstance(case.stdout_to, BrokenPipe):
            pipe_reader, stdout = os.pipe()
            os.close(pipe_reader)
            opened.append(stdout)
        elif isinstance(case.stdout_to, LateNonBlockingPipeOut):
            pipe_reader, stdout = non_blocking_pipe()
            opened.append(stdout)
            late_reader = LateReader(pipe_reader, case.stdout_to.delay)
        else:
            stdout = open_stream(case.stdout_to, "w")
        stderr = subprocess.STDOUT if case.stderr_to == MERGED else subprocess.PIPE
        if ids:
            open_to(folder, ids)

        def prepare_child():
            if isinstance(case.stdout_to, BrokenPipe):
                signal.signal(signal.SIGPIPE,
                              signal.SIG_IGN if case.stdout_to.sigpipe_ignored else signal.SIG_DFL)
            if "fsize" in case.limits:
                xfsz = signal.SIG_DFL if case.limits.get("xfsz") == "default" else signal.SIG_IGN
                signal.signal(signal.SIGXFSZ, xfsz)
                resource.setrlimit(resource.RLIMIT_FSIZE, (case.limits["fsize"],) * 2)
            if "nofile" in case.limits:
                resource.setrlimit(resource.RLIMIT_NOFILE, (case.limits["nofile"],) * 2)
            if case.umask is not None:
                os.umask(case.umask)
            if ids:
                os.setgroups([])
                os.setgid(ids[1])
                os.setuid(ids[0])
            for fd in case.closed:
                os.close(fd)

        try:
            proc = subprocess.Popen(command_for(case, program, folder), cwd=folder, stdin=stdin, stdout=stdout,
                                    stderr=stderr, preexec_fn=prepare_child, start_new_session=True)
            if feeder:
                feeder.start()
            if late_reader:
                late_reader.start()
            out, err, runaway = bounds.communicate(proc, stdin_bytes)
        finally:
            for fd in opened:
                os.close(fd)
            if feeder:
                feeder.join()
        if late_reader:
            out = late_reader.finish()

        problems = [f"{runaway}: ended"] if runaway else []
        want_streams = {"exit status": case.status}
        got_streams = {"exit status": proc.returncode}
        if case.stdout_to is None or late_reader:
            want_streams["standard output"], got_streams["standard output"] = case.stdout, out
        if case.stderr_to != MERGED:
            want_streams["standard error"], got_streams["standard error"] = case.stderr, err
        problems += differences(want_streams, got_streams)
        got = {name: data for name, data in look_at(folder).items() if not name.startswith(".program")}
        problems += differences(expected_folder(case, folder), got, sort=True)
        for name, mode in sorted(case.modes.items()):
            path = os.path.join(folder, name)
            got_mode = stat.S_IMODE(os.stat(path).st_mode) if os.path.exists(path) else None
            if got_mode != mode:
                shown = "no file" if got_mode is None else f"{got_mode:o}"
                problems.append(f"{name}: mode want {mode:o}, got {shown}")
        return problems


# What the tables share: how what a run left is compared with what it must
# leave, and how the rows are run and reported.

SHOWN_WHOLE = 300  # bytes; longer values are told by their sizes and first difference


def describe(what, want, got):
    if isinstance(want, bytes) and isinstance(got, bytes) and max(len(want), len(got)) > SHOWN_WHOLE:
        at = next((i for i, (w, g) in enumerate(zip(want, got)) if w != g), min(len(want), len(got)))
        return (f"{what}: {len(got)} bytes, not {len(want)}; first difference at {at}\n"
                f"  want ...{want[max(0, at - 20):at + 40]!r}\n  got  ...{got[max(0, at - 20):at + 40]!r}")
    return f"{what}\n  want {want!r}\n  got  {got!r}"


def differences(want, got, sort=False):
    """A line for each entry where `got` differs from `want`, both {what:
    value}: the streams of a run, or the files of a folder (`sort`)."""
    keys = list(want) + [k for k in got if k not in want]
    return [describe(k, want.get(k), got.get(k)) for k in (sorted(keys) if sort else keys) if want.get(k) != got.get(k)]


@dataclass
class Row:
    """A row of a table: `check` runs it and returns its problems, or a pair
    of its problems and a note for its line. A row with `skip` set is not
    run, and says why; one with `elsewhere` set is run by another check,
    which it names."""
    name: str
    check: object = None
    skip: str = ""
    elsewhere: str = ""


def checked(row):
    try:
        result = row.check()
    except Exception:  # the harness's own trouble is this row's failure, never the table's end
        return ["the harness failed:\n" + traceback.format_exc().rstrip()], ""
    return result if isinstance(result, tuple) else (result, "")


def run_rows(rows, parallel=False, title=""):
    """Runs the rows, in threads with `parallel`, under the bounds of
    bounds.py, and prints a line for each (ok, FAIL with its problems, or
    skip with why) and the count; returns the exit status."""
    rows = list(rows)
    bounds.limit_files()
    to_run = [row for row in rows if not row.skip and not row.elsewhere]
    if parallel:
        with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count()) as pool:
            results = dict(zip(map(id, to_run), pool.map(checked, to_run)))
    else:
        results = {id(row): checked(row) for row in to_run}
    failed = 0
    for row in rows:
        if row.skip or row.elsewhere:
            print(f"skip {row.name} ({row.skip})" if row.skip else f"--   {row.name} ({row.elsewhere})")
            continue
        problems, note = results[id(row)]
        line = row.name + (f": {note}" if note else "")
        if problems:
            failed += 1
            print(f"FAIL {line}")
            for problem in problems:
                print("  " + problem.replace("\n", "\n  "))
        else:
            print(f"ok   {line}")
    skipped = sum(1 for row in rows if row.skip)
    print(f"{title}{len(to_run) - failed} passed, {failed} failed, {skipped} skipped")
    return 1 if failed else 0


def run_all(cases, lacking=()):
    """Runs every case but those that need a fixture in `lacking`."""
    def row_of(case):
        unnamed = fixtures_used(case) - set(case.needs)
        if unnamed:
            return Row(case.name, lambda: ["uses fixtures that its needs do not name: " + ", ".join(sorted(unnamed))])
        missing = set(case.needs) & set(lacking)
        return Row(case.name, lambda: run_case(case), skip="needs " + ", ".join(sorted(missing)) if missing else "")
    return run_rows(row_of(case) for case in cases)

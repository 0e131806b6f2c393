"""Runs the built program on a table of cases, each in a fresh folder.

SCRIVLET_BIN names the program; SCRIVLET_RUN_WITH, when set, is a command
(split like a shell word list) that the program is run with.
"""

import os
import pwd
import resource
import shlex
import shutil
import signal
import socket
import subprocess
import tempfile
import threading
import time
import traceback
from dataclasses import dataclass, field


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

# How long one case may take; a case that hangs is ended and fails.
CASE_SECONDS = 20


@dataclass
class Case:
    name: str
    args: list  # strings, bytes, or Here
    files: dict = field(default_factory=dict)
    stdin: object = b""  # bytes, a FileInFolder, a NonBlockingPipeIn, or a path outside the folder
    stdout_to: object = None  # None (captured), a FileInFolder, a BrokenPipe, a LateNonBlockingPipeOut, or a path
    stderr_to: object = None  # None (captured) or MERGED
    closed: tuple = ()  # standard descriptors the program starts without
    limits: dict = field(default_factory=dict)  # {"nofile": N, "fsize": BYTES}; SIGXFSZ is then ignored
    unprivileged: bool = False  # run as a user who is not root, nobody when the tests run as root
    stdout: bytes = b""
    stderr: bytes = b""
    status: int = 0
    created: dict = field(default_factory=dict)  # files expected afterwards beyond `files`
    changed: dict = field(default_factory=dict)  # files of `files` whose bytes change
    needs: tuple = ()  # fixtures from the list above
    program: str = "scrivlet"  # or one of the drop targets built beside it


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


def command_for(args, program, folder):
    run_with = shlex.split(os.environ.get("SCRIVLET_RUN_WITH", ""))
    return run_with + [program] + [argument(a, folder) for a in args]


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


def end_group(proc):
    """Ends the program and everything it started (a runner such as wine
    starts more), so that a hung case leaves nothing behind."""
    try:
        os.killpg(proc.pid, signal.SIGKILL)
    except ProcessLookupError:
        pass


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
                signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
                resource.setrlimit(resource.RLIMIT_FSIZE, (case.limits["fsize"],) * 2)
            if "nofile" in case.limits:
                resource.setrlimit(resource.RLIMIT_NOFILE, (case.limits["nofile"],) * 2)
            if ids:
                os.setgroups([])
                os.setgid(ids[1])
                os.setuid(ids[0])
            for fd in case.closed:
                os.close(fd)

        hung = False
        try:
            proc = subprocess.Popen(command_for(case.args, program, folder), cwd=folder, stdin=stdin, stdout=stdout,
                                    stderr=stderr, preexec_fn=prepare_child, start_new_session=True)
            if feeder:
                feeder.start()
            if late_reader:
                late_reader.start()
            try:
                out, err = proc.communicate(stdin_bytes, timeout=CASE_SECONDS)
            except subprocess.TimeoutExpired:
                hung = True
                end_group(proc)
                out, err = proc.communicate()
        finally:
            for fd in opened:
                os.close(fd)
            if feeder:
                feeder.join()
        if late_reader:
            out = late_reader.finish()

        problems = []
        if hung:
            problems.append(f"still running after {CASE_SECONDS} s: ended")
        if (case.stdout_to is None or late_reader) and out != case.stdout:
            problems.append(f"standard output\n  want {case.stdout!r}\n  got  {out!r}")
        if case.stderr_to != MERGED and err != case.stderr:
            problems.append(f"standard error\n  want {case.stderr!r}\n  got  {err!r}")
        if proc.returncode != case.status:
            problems.append(f"exit status: want {case.status}, got {proc.returncode}")
        want, got = expected_folder(case, folder), look_at(folder)
        got = {name: data for name, data in got.items() if not name.startswith(".program")}
        for name in sorted(set(want) | set(got)):
            if want.get(name) != got.get(name):
                problems.append(f"{name}\n  want {want.get(name)!r}\n  got  {got.get(name)!r}")
        return problems


def run_all(cases, lacking=()):
    """Runs every case but those that need a fixture in `lacking`."""
    failed = skipped = 0
    for case in cases:
        unnamed = fixtures_used(case) - set(case.needs)
        missing = set(case.needs) & set(lacking)
        if unnamed:
            problems = ["uses fixtures that its needs do not name: " + ", ".join(sorted(unnamed))]
        elif missing:
            skipped += 1
            print(f"skip {case.name} (needs {', '.join(sorted(missing))})")
            continue
        else:
            try:
                problems = run_case(case)
            except Exception:  # the harness's own trouble is this case's failure, never the table's end
                problems = ["the harness failed:\n" + traceback.format_exc().rstrip()]
        if problems:
            failed += 1
            print(f"FAIL {case.name}")
            for problem in problems:
                print("  " + problem.replace("\n", "\n  "))
        else:
            print(f"ok   {case.name}")
    print(f"{len(cases) - failed - skipped} passed, {failed} failed, {skipped} skipped")
    return 1 if failed else 0

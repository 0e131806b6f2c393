"""The bounds every run of the end-to-end and fault tables is held to, so
that a runaway program fails its row within seconds instead of filling the
machine's memory or disk: a time, the memory it holds, the bytes it writes
to a pipe that the table reads, and the size of a file it writes."""

import os
import resource
import select
import signal
import subprocess
import threading
import time

SECONDS = 20
MEMORY_BOUND = 1 << 30   # bytes of memory the program holds (its resident set)
OUTPUT_BOUND = 64 << 20  # bytes it writes to each pipe the table reads
FILE_BOUND = 256 << 20   # bytes of any one file it writes
POLL_MILLISECONDS = 20
PAGE = os.sysconf("SC_PAGE_SIZE")


def limit_files():
    """Holds this process and every program it starts to FILE_BOUND: a file
    written past it ends the program (SIGXFSZ). A row may set a lower one."""
    resource.setrlimit(resource.RLIMIT_FSIZE, (FILE_BOUND, FILE_BOUND))


def resident_bytes(pid):
    try:
        with open("/proc/%d/statm" % pid) as f:
            return int(f.read().split()[1]) * PAGE
    except (OSError, ValueError, IndexError):
        return 0


def end_group(proc):
    """Ends the program and everything it started (a runner such as wine
    starts more)."""
    try:
        os.killpg(proc.pid, signal.SIGKILL)
    except ProcessLookupError:
        pass


def drain(stream, into, ended):
    """Reads a pipe to its end, keeping at most OUTPUT_BOUND bytes; past
    that, ends the program."""
    while True:
        piece = stream.read1(1 << 16)
        if not piece:
            break
        if len(into) + len(piece) > OUTPUT_BOUND:
            ended.append("wrote more than %d MiB to a pipe" % (OUTPUT_BOUND >> 20))
            return
        into += piece


def communicate(proc, stdin_bytes=None, seconds=SECONDS):
    """proc.communicate() under the bounds, for a program started in a
    session of its own: returns its standard output and error (None where
    not piped) and why it was ended, or None when it ended by itself."""
    ended = []
    streams = {}
    readers = []
    for name in ("stdout", "stderr"):
        stream = getattr(proc, name)
        if stream is not None:
            streams[name] = bytearray()
            readers.append(threading.Thread(target=drain, args=(stream, streams[name], ended), daemon=True))
    if proc.stdin is not None:
        def feed():
            try:
                if stdin_bytes:
                    proc.stdin.write(stdin_bytes)
                proc.stdin.close()
            except (BrokenPipeError, OSError):
                pass
        readers.append(threading.Thread(target=feed, daemon=True))
    for thread in readers:
        thread.start()
    deadline = time.monotonic() + seconds
    # Woken as soon as the program ends, or at each look at its memory.
    exited = select.poll()
    pidfd = os.pidfd_open(proc.pid)
    exited.register(pidfd, select.POLLIN)
    while proc.poll() is None and not ended:
        if time.monotonic() > deadline:
            ended.append("still running after %d s" % seconds)
        elif resident_bytes(proc.pid) > MEMORY_BOUND:
            ended.append("held more than %d MiB of memory" % (MEMORY_BOUND >> 20))
        else:
            exited.poll(POLL_MILLISECONDS)
    os.close(pidfd)
    if ended:
        end_group(proc)
    proc.wait()
    for thread in readers:
        # A program that ended may have left its pipes open in a process it
        # started: those are ended with its group.
        thread.join(timeout=5)
        if thread.is_alive():
            end_group(proc)
            thread.join()
    out, err = (bytes(streams[n]) if n in streams else None for n in ("stdout", "stderr"))
    for stream in (proc.stdout, proc.stderr):
        if stream is not None:
            stream.close()
    return out, err, ended[0] if ended else None


class Runaway(Exception):
    """A run that was ended at a bound; its text says which."""


def run(args, stdin_bytes=None, seconds=SECONDS, preexec_fn=None, **popen):
    """subprocess.run() under the bounds, standard output and error piped
    unless given; raises Runaway where the program was ended at one."""
    popen.setdefault("stdout", subprocess.PIPE)
    popen.setdefault("stderr", subprocess.PIPE)
    if stdin_bytes is not None:
        popen["stdin"] = subprocess.PIPE
    proc = subprocess.Popen(args, preexec_fn=preexec_fn, start_new_session=True, **popen)
    out, err, why = communicate(proc, stdin_bytes, seconds)
    if why:
        raise Runaway(why)
    done = subprocess.CompletedProcess(args, proc.returncode, out, err)
    done.pid = proc.pid
    return done

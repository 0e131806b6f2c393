#!/usr/bin/env python3
"""Unpacks the Windows zip into an empty folder and runs the scrivlet.exe
found there (under SCRIVLET_RUN_WITH, wine on Linux): `-h` must print the
usage text and one small file must become the exact document, both byte for
byte; each drop target there must turn a file dropped on it into its
document, in its font; README.txt, the Windows user's text, and LICENSE.txt
must end every line with CR LF; and every command README.txt shows must do,
through cmd, what it says, in a folder of its own.

Usage: check_zip.py path/to/scrivlet-VERSION-win32.zip
"""

import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from expected import COURIER, TIMES, USAGE, document  # noqa: E402

SAMPLE = b"Dear {Ada},\r\n\tC:\\notes caf\x8e\r\nend"

# The files of the folder each README.txt command runs in.
TEXTS = {"letter.txt": b"Dear {Ada},\r\n\tC:\\notes\r\n", "notes.txt": b"caf\x8e\r\n",
         "in.txt": b"typed\tin\r\n", "a.txt": b"first\r\n", "b.txt": b"second",
         "Ωmega.txt": b"omega\r\n", "日本語.txt": b"nihongo\r\n"}
ALL_CONVERTED = {name + ".rtf": document(data) for name, data in TEXTS.items()}

# What each command of README.txt must leave beside TEXTS, and print.
COMMANDS = {
    "scrivlet.exe - letter.txt": ({"letter.txt.rtf": document(TEXTS["letter.txt"])}, b""),
    "scrivlet.exe -c letter.txt notes.txt": ({"letter.txt.rtf": document(TEXTS["letter.txt"], COURIER),
                                              "notes.txt.rtf": document(TEXTS["notes.txt"], COURIER)}, b""),
    "scrivlet.exe - Ωmega.txt 日本語.txt": (
        {"Ωmega.txt.rtf": document(TEXTS["Ωmega.txt"]), "日本語.txt.rtf": document(TEXTS["日本語.txt"])}, b""),
    "scrivlet.exe -cI < in.txt > out.rtf": ({"out.rtf": document(TEXTS["in.txt"], COURIER)}, b""),
    "scrivlet.exe -O a.txt b.txt > all.rtf": ({"all.rtf": document(TEXTS["a.txt"]) + document(TEXTS["b.txt"])}, b""),
    'for %f in (*.txt) do scrivlet.exe - "%f"': (ALL_CONVERTED, None),
    "scrivlet.exe -h": ({}, USAGE),
    "scrivlet.exe letter.txt": ({}, b""),
}


def readme_commands(text):
    """The command lines README.txt shows, without what follows them."""
    for line in text.decode("utf-8-sig").splitlines():
        match = re.match(r"    ((?:scrivlet\.exe|for %f) .*?)(?:\s{2,}\S.*)?$", line)
        if match:
            yield match.group(1)


def check_commands(program, run_with, readme):
    """Runs each command in a folder of its own; returns what went wrong."""
    failures = []
    for command in readme_commands(readme):
        if command not in COMMANDS:
            failures.append("README.txt shows %r, and this check does not say what it must do" % command)
            continue
        created, shown = COMMANDS[command]
        with tempfile.TemporaryDirectory(prefix="scrivlet-readme-txt-") as folder:
            shutil.copy(program, folder)
            for name, data in TEXTS.items():
                with open(os.path.join(folder, name), "wb") as f:
                    f.write(data)
            if '"' in command:
                # Typed at cmd's prompt, as a user would: quotes inside one
                # argument of `cmd /c` do not reach cmd as typed. The prompt
                # is then part of what is printed.
                done = subprocess.run(run_with + ["cmd"], cwd=folder, input=(command + "\r\nexit\r\n").encode(),
                                      capture_output=True, timeout=60)
            else:
                done = subprocess.run(run_with + ["cmd", "/c", command], cwd=folder, capture_output=True,
                                      timeout=60)
            got = {name: open(os.path.join(folder, name), "rb").read() for name in os.listdir(folder)
                   if name != "scrivlet.exe" and name not in TEXTS}
            if got != created or (shown is not None and done.stdout != shown) or done.returncode != 0:
                failures.append("%s: left %r, printed %r, status %d"
                                % (command, sorted(got), done.stdout, done.returncode))
    return failures


def crlf_only(data):
    return data.count(b"\n") == data.count(b"\r\n") and data.count(b"\r") == data.count(b"\r\n")


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    run_with = shlex.split(os.environ.get("SCRIVLET_RUN_WITH", ""))
    failures = []
    with tempfile.TemporaryDirectory(prefix="scrivlet-zip-") as folder:
        with zipfile.ZipFile(sys.argv[1]) as archive:
            archive.extractall(folder)
        found = {name: os.path.join(root, name) for root, _, names in os.walk(folder) for name in names}
        for name in ("scrivlet.exe", "scrivlet-drop.exe", "scrivlet-drop-courier.exe", "README.txt", "LICENSE.txt"):
            if name not in found:
                failures.append("the zip holds no %s" % name)
        if failures:
            print("\n".join("FAIL " + f for f in failures))
            return 1
        for name in ("README.txt", "LICENSE.txt"):
            with open(found[name], "rb") as f:
                if not crlf_only(f.read()):
                    failures.append("%s has line ends other than CR LF" % name)
        with open(found["README.txt"], "rb") as f:
            readme = f.read()
        if not readme.startswith(b"\xef\xbb\xbfscrivlet for Windows\r\n"):
            failures.append("README.txt is not the Windows user's text")
        program = found["scrivlet.exe"]
        usage = subprocess.run(run_with + [program, "-h"], capture_output=True, timeout=60)
        if (usage.stdout, usage.stderr, usage.returncode) != (USAGE, b"", 0):
            failures.append("scrivlet.exe -h gave %r, %r, status %d" % (usage.stdout, usage.stderr, usage.returncode))
        work = os.path.dirname(program)
        with open(os.path.join(work, "sample.txt"), "wb") as f:
            f.write(SAMPLE)
        converted = subprocess.run(run_with + [program, "-", "sample.txt"], cwd=work, capture_output=True, timeout=60)
        with open(os.path.join(work, "sample.txt.rtf"), "rb") as f:
            made = f.read()
        if (converted.stdout, converted.stderr, converted.returncode) != (b"", b"", 0) or made != document(SAMPLE):
            failures.append("scrivlet.exe - sample.txt wrote %r" % made)
        for drop, prologue in (("scrivlet-drop.exe", TIMES), ("scrivlet-drop-courier.exe", COURIER)):
            os.unlink(os.path.join(work, "sample.txt.rtf"))
            # As Explorer hands over a dropped file: its full path.
            dropped = subprocess.run(run_with + [found[drop], os.path.join(work, "sample.txt")], cwd=folder,
                                     stdin=subprocess.DEVNULL, capture_output=True, timeout=60)
            with open(os.path.join(work, "sample.txt.rtf"), "rb") as f:
                made = f.read()
            shown = (dropped.stdout, dropped.stderr, dropped.returncode)
            if shown != (b"", b"", 0) or made != document(SAMPLE, prologue):
                failures.append("%s sample.txt wrote %r" % (drop, made))
        failures += check_commands(program, run_with, readme)
    for failure in failures:
        print("FAIL " + failure)
    print("zip: %s" % ("failed" if failures else "scrivlet.exe runs from its own folder"))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Unpacks the Windows zip into an empty folder and runs the scrivlet.exe
found there (under SCRIVLET_RUN_WITH, wine on Linux): `-h` must print the
usage text and one small file must become the exact document, both byte for
byte; each drop target there must turn a UTF-8 file dropped on it into its
document, in its font; README.txt, the Windows user's text, and LICENSE.txt
must end every line with CR LF; every command README.txt shows must do,
through cmd, what it says, in a folder of its own; and each program must
carry its own icon, the one in packaging/windows, and version information
that names the product, this version and what the program is.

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

from expected import COURIER, TIMES, USAGE, document, project_version  # noqa: E402
from pe_resources import icons, version_strings  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
PROGRAMS = {
    "scrivlet.exe": "scrivlet: plain text to RTF, on the command line",
    "scrivlet-drop.exe": "scrivlet: drop text files here for RTF documents in Times-Roman",
    "scrivlet-drop-courier.exe": "scrivlet: drop text files here for RTF documents in Courier",
}

SAMPLE = b"Dear {Ada},\r\n\tC:\\notes caf\x8e\r\nend"
# What a drop target is given: the same text, as Notepad saves it, in UTF-8.
SAMPLE_UTF8 = SAMPLE.decode("mac_roman").encode("utf-8")

# The files of the folder each README.txt command runs in.
TEXTS = {"letter.txt": b"Dear {Ada},\r\n\tC:\\notes\r\n", "notes.txt": b"caf\x8e\r\n",
         "in.txt": b"typed\tin\r\n", "a.txt": b"first\r\n", "b.txt": b"second", "ab.txt": b"first\r\nsecond",
         "Ωmega.txt": b"omega\r\n", "日本語.txt": b"nihongo\r\n"}
ALL_CONVERTED = {name + ".rtf": document(data) for name, data in TEXTS.items()}

# What each command of README.txt must leave beside TEXTS, and print; run
# by Wine's cmd. A PowerShell line, which Wine cannot run, names instead the
# line of cmd that must do the same.
COMMANDS = {
    r".\scrivlet.exe - letter.txt": ({"letter.txt.rtf": document(TEXTS["letter.txt"])}, b""),
    r".\scrivlet.exe -c letter.txt notes.txt": ({"letter.txt.rtf": document(TEXTS["letter.txt"], COURIER),
                                                 "notes.txt.rtf": document(TEXTS["notes.txt"], COURIER)}, b""),
    r".\scrivlet.exe - Ωmega.txt 日本語.txt": (
        {"Ωmega.txt.rtf": document(TEXTS["Ωmega.txt"]), "日本語.txt.rtf": document(TEXTS["日本語.txt"])}, b""),
    'cmd /c "scrivlet.exe -cI < in.txt > out.rtf"': ({"out.rtf": document(TEXTS["in.txt"], COURIER)}, None),
    'cmd /c "scrivlet.exe -O a.txt b.txt > all.rtf"':
        ({"all.rtf": document(TEXTS["a.txt"]) + document(TEXTS["b.txt"])}, None),
    'cmd /c "copy /b a.txt+b.txt ab.txt"': ({}, None),
    r".\scrivlet.exe - ab.txt": ({"ab.txt.rtf": document(TEXTS["ab.txt"])}, b""),
    'for %f in (*.txt) do scrivlet.exe - "%f"': (ALL_CONVERTED, None),
    r"Get-ChildItem *.txt | ForEach-Object { .\scrivlet.exe - $_.Name }": 'for %f in (*.txt) do scrivlet.exe - "%f"',
    r".\scrivlet.exe -h": ({}, USAGE),
    r".\scrivlet.exe letter.txt": ({}, b""),
}


def readme_commands(text):
    """The command lines README.txt shows, without what follows them."""
    for line in text.decode("utf-8-sig").splitlines():
        match = re.match(r"    ((?:\.\\scrivlet\.exe|cmd /c|for %f|Get-ChildItem) .*?)(?:\s{2,}\S.*)?$", line)
        if match:
            yield match.group(1)


def windows_path(run_with, path):
    """The path as a Windows program sees it: under Wine, its Z: drive."""
    if not run_with:
        return path
    return subprocess.run(["winepath", "-w", path], capture_output=True, text=True, check=True).stdout.strip()


def check_commands(program, run_with, readme):
    """Runs each command in a folder of its own, twice: with scrivlet.exe in
    that folder, as written, and with it only on the PATH, as README.txt
    says to type it then, without the .\\ before it; returns what went
    wrong."""
    failures = []
    with tempfile.TemporaryDirectory(prefix="scrivlet-readme-bin-") as bin_folder:
        shutil.copy(program, bin_folder)
        on_path = dict(os.environ)
        if run_with:
            on_path["WINEPATH"] = windows_path(run_with, bin_folder)
        else:
            on_path["PATH"] = bin_folder + os.pathsep + on_path.get("PATH", "")
        for command in dict.fromkeys(readme_commands(readme)):
            if command not in COMMANDS:
                failures.append("README.txt shows %r, and this check does not say what it must do" % command)
                continue
            if isinstance(COMMANDS[command], str):
                if COMMANDS[command] not in readme_commands(readme):
                    failures.append("README.txt shows %r without its Command Prompt twin" % command)
                continue
            failures += ["%s (scrivlet.exe in the folder)" % f
                         for f in run_command(run_with, command, COMMANDS[command], program, None)]
            typed = command.replace(".\\scrivlet.exe", "scrivlet.exe")
            failures += ["%s (scrivlet.exe on the PATH)" % f
                         for f in run_command(run_with, typed, COMMANDS[command], None, on_path)]
    return failures


def run_command(run_with, command, promise, program, env):
    """Runs one command in a folder of its own, with program copied there
    if it is given, and env if that is; returns what went wrong."""
    failures = []
    created, shown = promise
    with tempfile.TemporaryDirectory(prefix="scrivlet-readme-txt-") as folder:
        if program:
            shutil.copy(program, folder)
        for name, data in TEXTS.items():
            with open(os.path.join(folder, name), "wb") as f:
                f.write(data)
        if '"' in command:
            # Typed at cmd's prompt, as a user would: quotes inside one
            # argument of `cmd /c` do not reach cmd as typed. The prompt
            # is then part of what is printed.
            done = subprocess.run(run_with + ["cmd"], cwd=folder, input=(command + "\r\nexit\r\n").encode(),
                                  capture_output=True, timeout=60, env=env)
        else:
            done = subprocess.run(run_with + ["cmd", "/c", command], cwd=folder, capture_output=True,
                                  timeout=60, env=env)
        got = {name: open(os.path.join(folder, name), "rb").read() for name in os.listdir(folder)
               if name != "scrivlet.exe" and name not in TEXTS}
        if got != created or (shown is not None and done.stdout != shown) or done.returncode != 0:
            failures.append("%s: left %r, printed %r, status %d"
                            % (command, sorted(got), done.stdout, done.returncode))
    return failures


ICON_SIZES = [16, 32, 48, 256]  # what Explorer's views ask for


def ico_sizes(path):
    """The pixel sizes of an .ico file's images, smallest first."""
    with open(path, "rb") as f:
        data = f.read()
    return sorted(data[6 + 16 * i] or 256 for i in range(int.from_bytes(data[4:6], "little")))


def ico_images(path):
    """The images of an .ico file, in order."""
    with open(path, "rb") as f:
        data = f.read()
    count = int.from_bytes(data[4:6], "little")
    images = []
    for i in range(count):
        entry = data[6 + 16 * i:22 + 16 * i]
        size, offset = int.from_bytes(entry[8:12], "little"), int.from_bytes(entry[12:16], "little")
        images.append(data[offset:offset + size])
    return images


def check_resources(found):
    """Each program's icon and version information; returns what went wrong."""
    failures = []
    version = project_version()
    for name, description in PROGRAMS.items():
        with open(found[name], "rb") as f:
            data = f.read()
        strings = version_strings(data)
        want = {"ProductName": "scrivlet", "FileVersion": version, "ProductVersion": version,
                "FileDescription": description, "OriginalFilename": name}
        got = {key: strings.get(key) for key in want}
        if got != want:
            failures.append("%s's version information is %r, not %r" % (name, got, want))
        ico = os.path.join(ROOT, "packaging", "windows", name[:-len(".exe")] + ".ico")
        sizes = ico_sizes(ico)
        if sizes != ICON_SIZES:
            failures.append("%s's icon has sizes %r, not %r" % (name, sizes, ICON_SIZES))
        own = ico_images(ico)
        if icons(data) != own:
            failures.append("%s does not carry its own icon, packaging/windows/%s.ico" % (name, name[:-4]))
    drawn = [tuple(ico_images(os.path.join(ROOT, "packaging", "windows", n[:-4] + ".ico"))) for n in PROGRAMS]
    if len(set(drawn)) != len(drawn):
        failures.append("two programs have the same icon")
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
        with open(os.path.join(work, "sample.txt"), "wb") as f:
            f.write(SAMPLE_UTF8)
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
        failures += check_resources(found)
        failures += check_commands(program, run_with, readme)
    for failure in failures:
        print("FAIL " + failure)
    print("zip: %s" % ("failed" if failures else "scrivlet.exe runs from its own folder"))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

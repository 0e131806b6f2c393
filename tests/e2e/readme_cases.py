#!/usr/bin/env python3
"""Every command the README shows a user, run as it stands in a fresh
folder with `scrivlet` on the PATH, against what its comment promises: the
output and every file left behind, byte for byte.

Each code line of README.md must be in COMMANDS below, as a case or as a
line that another check runs (the build, the package); a line the README
gains or changes fails this test until the table has it, so the README
cannot promise a command that nobody ran.

SCRIVLET_BIN names the program; README names the file (README.md beside
the tests by default).
"""

import os
import re
import subprocess
import sys
import tempfile
from dataclasses import dataclass, field

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import letters  # noqa: E402
from expected import COURIER, USAGE, doc, document  # noqa: E402
from harness import Row, differences, lay_out, look_at, run_rows  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

# The files of the folder each command runs in: notes in UTF-8, as an
# editor saves them today, with characters Mac Roman holds and two it does
# not; and a draft in plain ASCII.
NOTES_TEXT = "Café crème, Zürich, 10 €, “quoted”\r\n\t{notes} C:\\path\r\nŁukasz wrote 日本語\r\n"
NOTES = NOTES_TEXT.encode("utf-8")
# What iconv makes of them: with likenesses, and up to the first character
# Mac Roman lacks.
NOTES_TRANSLITERATED = NOTES_TEXT.replace("Ł", "L").replace("日本語", "???").encode("mac_roman")
NOTES_UP_TO_LACK = NOTES_TEXT[:NOTES_TEXT.index("Ł")].encode("mac_roman")
# What the program for UTF-8 text makes of the notes: the document's body
# and its line.
NOTES_BODY, NOTES_SAID = letters.expected("notes.txt", NOTES, face="convert")
DRAFT = b"A draft\r\nof two lines\r\n"
FOLDER = {"notes.txt": NOTES, "draft.txt": DRAFT}


@dataclass
class Promise:
    stdout: bytes = b""
    created: dict = field(default_factory=dict)  # files the command leaves beside FOLDER's
    status: int = 0
    stderr: bytes = b""


@dataclass
class Elsewhere:
    """A line that is not a user command run here, and what checks it."""
    why: str


COMMANDS = {
    "sudo apt install ./scrivlet_1.0_amd64.deb": Elsewhere("scripts/package installs the package"),
    "sudo apt install ./dist/scrivlet_1.0_amd64.deb": Elsewhere("scripts/check-reproducible makes dist/"),
    "cmake -B build && cmake --build build": Elsewhere(".ci/run builds without GoogleTest"),
    "sudo cmake --install build": Elsewhere("scripts/package checks what cpack installs"),
    "bash scripts/example": Elsewhere(".ci/run runs it"),
    "bash scripts/test": Elsewhere(".ci/run runs it"),
    "scrivlet [-[t|c]IO] filenames": Elsewhere("the usage line, not a command"),
    "scrivlet - notes.txt": Promise(created={"notes.txt.rtf": document(NOTES)}),
    "scrivlet -c notes.txt draft.txt": Promise(created={"notes.txt.rtf": document(NOTES, COURIER),
                                                        "draft.txt.rtf": document(DRAFT, COURIER)}),
    "scrivlet -I < notes.txt > notes.rtf": Promise(created={"notes.rtf": document(NOTES)}),
    "scrivlet -cI < notes.txt > notes.rtf": Promise(created={"notes.rtf": document(NOTES, COURIER)}),
    "scrivlet -h": Promise(stdout=USAGE),
    "scrivlet notes.txt": Promise(),
    "scrivlet -c < notes.txt > notes.rtf": Promise(created={"notes.rtf": b""}),
    "cat notes.txt draft.txt | scrivlet -I > both.rtf": Promise(created={"both.rtf": document(NOTES + DRAFT)}),
    "iconv -f UTF-8 -t MACINTOSH//TRANSLIT notes.txt | scrivlet -I > notes.rtf":
        Promise(created={"notes.rtf": document(NOTES_TRANSLITERATED)}),
    "iconv -f UTF-8 -t MACINTOSH notes.txt > notes.mac && scrivlet -I < notes.mac > notes.rtf":
        Promise(created={"notes.mac": NOTES_UP_TO_LACK}, status=1,
                stderr=b"iconv: illegal input sequence at position %d\n" % NOTES.index("Ł".encode("utf-8"))),
    "scrivlet-utf8 notes.txt": Promise(created={"notes.txt.rtf": doc(NOTES_BODY)},
                                       stderr="".join("notes.txt: " + note + "\r\n" for note in NOTES_SAID).encode()),
    "scrivlet - notes.txt missing.txt 2>&1 | tr -d '\\r'":
        Promise(stdout=b"Could not open missing.txt\n", created={"notes.txt.rtf": document(NOTES)}),
}


def code_lines(readme):
    """The commands of the README's code blocks (lines indented four spaces
    or more), without their comments."""
    with open(readme, encoding="utf-8") as f:
        for line in f:
            if re.match(r" {4,}\S", line):
                yield re.split(r"\s{2,}# ", line.strip(), maxsplit=1)[0]


def run(command, program):
    """Runs the command in a fresh folder; returns what went wrong."""
    promise = COMMANDS[command]
    with tempfile.TemporaryDirectory(prefix="scrivlet-readme-") as folder:
        bin_folder = os.path.join(folder, ".bin")
        os.mkdir(bin_folder)
        os.symlink(os.path.abspath(program), os.path.join(bin_folder, "scrivlet"))
        os.symlink(os.path.join(os.path.dirname(os.path.abspath(program)), "scrivlet-utf8"),
                   os.path.join(bin_folder, "scrivlet-utf8"))
        work = os.path.join(folder, "work")
        os.mkdir(work)
        lay_out(work, FOLDER)
        # A UTF-8 locale, as a user has, in which iconv finds likenesses
        # and speaks English.
        env = dict(os.environ, PATH=bin_folder + os.pathsep + os.environ["PATH"], LC_ALL="C.UTF-8")
        try:
            done = subprocess.run(["sh", "-c", command], cwd=work, env=env, stdin=subprocess.DEVNULL,
                                  capture_output=True, timeout=20)
        except subprocess.TimeoutExpired:
            return ["still running after 20 s"]
        return (differences({"exit status": promise.status, "standard output": promise.stdout,
                             "standard error": promise.stderr},
                            {"exit status": done.returncode, "standard output": done.stdout,
                             "standard error": done.stderr}) +
                differences(dict(FOLDER, **promise.created), look_at(work), sort=True))


def main():
    program = os.environ.get("SCRIVLET_BIN")
    if not program:
        sys.exit("readme_cases.py: set SCRIVLET_BIN to the program to test")
    readme = os.environ.get("README", os.path.join(ROOT, "README.md"))
    rows = []
    for command in code_lines(readme):
        if command not in COMMANDS:
            unknown = "the README shows this line, and the table does not say what it must do"
            rows.append(Row(command, lambda unknown=unknown: [unknown]))
        elif isinstance(COMMANDS[command], Elsewhere):
            rows.append(Row(command, elsewhere=COMMANDS[command].why))
        else:
            rows.append(Row(command, lambda command=command: run(command, program)))
    return run_rows(rows)


if __name__ == "__main__":
    sys.exit(main())

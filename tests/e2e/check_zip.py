#!/usr/bin/env python3
"""Unpacks the Windows zip into an empty folder and runs the scrivlet.exe
found there (under SCRIVLET_RUN_WITH, wine on Linux): `-h` must print the
usage text and one small file must become the exact document, both byte for
byte; README.txt and LICENSE.txt must end every line with CR LF.

Usage: check_zip.py path/to/scrivlet-VERSION-win32.zip
"""

import os
import shlex
import subprocess
import sys
import tempfile
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from expected import USAGE, document  # noqa: E402

SAMPLE = b"Dear {Ada},\r\n\tC:\\notes caf\x8e\r\nend"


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
        for name in ("scrivlet.exe", "README.txt", "LICENSE.txt"):
            if name not in found:
                failures.append("the zip holds no %s" % name)
        if failures:
            print("\n".join("FAIL " + f for f in failures))
            return 1
        for name in ("README.txt", "LICENSE.txt"):
            with open(found[name], "rb") as f:
                if not crlf_only(f.read()):
                    failures.append("%s has line ends other than CR LF" % name)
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
    for failure in failures:
        print("FAIL " + failure)
    print("zip: %s" % ("failed" if failures else "scrivlet.exe runs from its own folder"))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

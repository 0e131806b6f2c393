#!/usr/bin/env python3
"""Runs the end-to-end table against SCRIVLET_BIN.

SCRIVLET_RUNNER, when set, names the way the program is run (a key of
LACKING in cases.py); the cases that need what it lacks are skipped.
SCRIVLET_SCAN_PROBE and SCRIVLET_IO_PROBE, when set, name the programs that
print which scan the translation runs with under this environment, and
which path the streams take between regular files; they are printed first.
"""

import os
import platform
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from cases import CASES, LACKING  # noqa: E402
from harness import X86_64_CPUS, run_all  # noqa: E402

if __name__ == "__main__":
    if "SCRIVLET_BIN" not in os.environ:
        sys.exit("run_cases.py: set SCRIVLET_BIN to the program to test")
    runner = os.environ.get("SCRIVLET_RUNNER", "")
    if runner not in LACKING:
        sys.exit("run_cases.py: SCRIVLET_RUNNER is one of " + ", ".join(sorted(r for r in LACKING if r)))
    lacking = LACKING[runner]
    if "SCRIVLET_SCAN_PROBE" in os.environ:
        scan = subprocess.run([os.environ["SCRIVLET_SCAN_PROBE"]], capture_output=True, text=True, check=True)
        print("scan: " + scan.stdout.strip())
    if "SCRIVLET_IO_PROBE" in os.environ:
        io = subprocess.run([os.environ["SCRIVLET_IO_PROBE"]], capture_output=True, text=True, check=True)
        print("io: " + io.stdout.strip())
    # Other x86-64 processors are emulated for a program built for this one.
    if platform.machine() != "x86_64":
        lacking += (X86_64_CPUS,)
    sys.exit(run_all(CASES, lacking))

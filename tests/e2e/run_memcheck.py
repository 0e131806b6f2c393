#!/usr/bin/env python3
"""Runs the end-to-end table with every run of SCRIVLET_BIN under valgrind's
memcheck, and fails on any memory error or leak.

valgrind writes its reports to a file per run rather than to standard error,
which the table compares byte for byte. Any report fails the run; so does an
error, through the exit status that the table checks.
"""

import glob
import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from cases import CASES, LACKING  # noqa: E402
from harness import run_all  # noqa: E402

# A run ended by SIGPIPE cannot free what it holds: memory still reachable at
# that point is not a leak, so only lost memory counts.
MEMCHECK = ("valgrind -q --error-exitcode=99 --leak-check=full"
            " --show-leak-kinds=definite,indirect,possible"
            " --errors-for-leak-kinds=definite,indirect,possible --log-file={logs}/run.%p")

if __name__ == "__main__":
    if shutil.which("valgrind") is None:
        sys.exit("run_memcheck.py: valgrind is missing (Debian package valgrind)")
    logs = tempfile.mkdtemp(prefix="scrivlet-memcheck-")
    os.environ["SCRIVLET_RUN_WITH"] = MEMCHECK.format(logs=logs)
    status = run_all(CASES, LACKING["memcheck"])
    reports = [path for path in sorted(glob.glob(os.path.join(logs, "run.*"))) if os.path.getsize(path) > 0]
    for path in reports:
        with open(path) as f:
            print("memcheck report %s:\n%s" % (os.path.basename(path), f.read()))
    shutil.rmtree(logs)
    print("memcheck: %d runs with a report" % len(reports))
    sys.exit(1 if status != 0 or reports else 0)

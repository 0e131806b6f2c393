#!/usr/bin/env python3
"""Checks which scan the translation runs with: with SCRIVLET_SCAN_WIDTH=16
the 16-byte one, and without it the 32-byte one exactly where the build has
it and the processor runs it (AVX2, BMI1, BMI2 and POPCNT, as /proc/cpuinfo
lists them), so that every run the tests make "with the 16-byte scan" is one.

Usage: check_scan_width.py path/to/scan_width WIDE_BUILD(0 or 1)
"""

import os
import platform
import subprocess
import sys


def cpu_flags():
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("flags"):
                    return set(line.split(":", 1)[1].split())
    except OSError:
        pass
    return set()


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    probe, wide_build = sys.argv[1], sys.argv[2] == "1"
    narrow = b"16 bytes, SSE2\n" if platform.machine() in ("x86_64", "i686") else b"16 bytes, portable\n"
    wide = wide_build and {"avx2", "bmi1", "bmi2", "popcnt"} <= cpu_flags()
    env = {k: v for k, v in os.environ.items() if k != "SCRIVLET_SCAN_WIDTH"}
    failures = []
    for setting, want in ((None, b"32 bytes, AVX2\n" if wide else narrow), ("16", narrow), ("32", None)):
        run_env = dict(env, **({"SCRIVLET_SCAN_WIDTH": setting} if setting else {}))
        got = subprocess.run([probe], env=run_env, capture_output=True, timeout=30)
        if want is None:
            # Any other value keeps the widest scan.
            want = subprocess.run([probe], env=env, capture_output=True, timeout=30).stdout
        if (got.stdout, got.returncode) != (want, 0):
            failures.append("SCRIVLET_SCAN_WIDTH=%s: printed %r, status %d, not %r"
                            % (setting, got.stdout, got.returncode, want))
        else:
            print("SCRIVLET_SCAN_WIDTH=%s: %s" % (setting, got.stdout.decode().strip()))
    for failure in failures:
        print("FAIL " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

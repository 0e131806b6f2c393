#!/usr/bin/env python3
"""Runs the end-to-end table against SCRIVLET_BIN."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from cases import CASES  # noqa: E402
from harness import run_all  # noqa: E402

if __name__ == "__main__":
    if "SCRIVLET_BIN" not in os.environ:
        sys.exit("run_cases.py: set SCRIVLET_BIN to the program to test")
    sys.exit(run_all(CASES))

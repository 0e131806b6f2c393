#!/bin/sh
# The manual page renders cleanly: neither groff nor man has a warning.
set -e
page="$1"
warnings=$( { groff -man -wall -z "$page"; man --warnings -l "$page" > /dev/null; } 2>&1 )
if [ -n "$warnings" ]; then
  printf '%s\n' "$warnings"
  exit 1
fi
echo "manual: clean"

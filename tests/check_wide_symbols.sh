#!/bin/sh
# The 32-byte scan's object, compiled for AVX2, defines no symbol that the
# linker could also take for the rest of the program (an inline function or
# a template of a library, which it keeps once, from any object): its one
# entry alone. A Debug build, which inlines nothing, shows such symbols.
# Usage: sh check_wide_symbols.sh NM LIBRARY
set -eu
nm="$1"
library="$2"
defined="$("$nm" -A -C --defined-only --extern-only "$library" | sed -n 's/^[^:]*:translation_wide\.cpp\.o: *[0-9a-f]* //p')"
expected="T translate_wide(unsigned char const*, unsigned long, unsigned char*, unsigned long, unsigned long, CharMap const&)"
if [ "$defined" != "$expected" ]; then
  printf 'translation_wide.cpp.o defines:\n%s\nexpected only:\n%s\n' "$defined" "$expected"
  exit 1
fi

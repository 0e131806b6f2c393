#!/bin/sh
# The objects compiled for AVX2 (the 32-byte scans, the wide hash) define no
# symbol that the linker could also take for the rest of the program (an
# inline function or a template of a library, which it keeps once, from any
# object): each its one entry alone. A Debug build, which inlines nothing,
# shows such symbols.
# Usage: sh check_wide_symbols.sh NM LIBRARY
set -eu
nm="$1"
library="$2"
status=0
check() {
  defined="$("$nm" -A -C --defined-only --extern-only "$library" | sed -n "s/^[^:]*:$1\\.o: *[0-9a-f]* //p")"
  if [ "$defined" != "$2" ]; then
    printf '%s.o defines:\n%s\nexpected only:\n%s\n' "$1" "$defined" "$2"
    status=1
  fi
}
check 'translation_wide\.cpp' \
  "T translate_wide(unsigned char const*, unsigned long, unsigned char*, unsigned long, unsigned long, CharMap const&)"
check 'utf8_translation_wide\.cpp' \
  "T translate_utf8_wide(unsigned char const*, unsigned long, unsigned char*, unsigned long, unsigned long, CharMap const&, TwoByteLetters const&, ThreeByteLetters const&)"
check 'byte_hash_wide\.cpp' "T hash_bytes_wide(XXH_NAMESPACEXXH3_state_s*, unsigned char const*, unsigned long)"
exit "$status"

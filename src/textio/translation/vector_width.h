// The one choice of vector width for the whole program, made once, at the
// first call: every part that has code of two widths (the translation's
// scan, the hash of a file read twice) runs the one chosen. 16 bytes
// everywhere (SSE2, WebAssembly's SIMD, or the portable movemask), and 32
// with AVX2 where the build has that code and the processor runs it. Both
// give the same bytes; the tests run each that is available. For them, the
// environment variable SCRIVLET_SCAN_WIDTH=16, seen at the first call,
// keeps every part to 16 bytes.
#pragma once

enum class ScanWidth { Bytes16, Bytes32 };

bool scan_width_available(ScanWidth width);
// The width this process runs with, and the instructions of that width
// ("AVX2", "SSE2", "WebAssembly SIMD" or "portable"), so that a test or a
// benchmark can say which code it measured.
ScanWidth scan_width_in_use();
const char* scan_instructions(ScanWidth width);

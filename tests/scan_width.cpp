// Prints the scan that scrivlet's translation runs with in this process, on
// this machine and under this environment, as "32 bytes, AVX2": the tests
// check that SCRIVLET_SCAN_WIDTH=16 takes effect, and the benchmark says
// which scan it timed.
#include "textio/translation/translation.h"

#include <cstdio>

int main() {
    const ScanWidth width = scan_width_in_use();
    std::printf("%d bytes, %s\n", width == ScanWidth::Bytes32 ? 32 : 16, scan_instructions(width));
    return std::fclose(stdout) == 0 ? 0 : 1;
}

// Prints the path that scrivlet's streams take between two regular files in
// this process, under this environment: "io_uring" where the kernel sets up
// a ring for them (and SCRIVLET_IO=plain does not keep them plain), else
// "plain". The tests and the benchmark say which path they ran.
#include "textio/system/os_ring.h"

#include <cstdio>

int main() {
    std::puts(os_ring_available() ? "io_uring" : "plain");
    return std::fclose(stdout) == 0 ? 0 : 1;
}

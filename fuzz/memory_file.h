// Files in memory for the fuzz targets, which write a file and read back
// what another file came to hold; any failure ends the run.
#pragma once

#include <sys/mman.h>
#include <unistd.h>
#include <cstdlib>
#include <string>

inline void check(bool holds) {
    if (!holds) std::abort();
}

// A file that holds `bytes`, read from its start.
inline int memory_file(const std::string& bytes) {
    int fd = memfd_create("scrivlet-fuzz", 0);
    check(fd >= 0);
    check(write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()));
    check(lseek(fd, 0, SEEK_SET) == 0);
    return fd;
}

// All that a file holds.
inline std::string contents(int fd) {
    std::string bytes;
    check(lseek(fd, 0, SEEK_SET) == 0);
    char buffer[65536];
    for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) > 0;) bytes.append(buffer, static_cast<std::size_t>(got));
    return bytes;
}

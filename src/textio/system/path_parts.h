// What both sides of the system's seam tell of a path by its text alone.
#pragma once

#include <cstddef>
#include <string>

// Whether a part of `path`, between two of its `separators`, is longer than
// `most` units: a name too long, told apart from a path too long.
template <typename Char>
bool part_longer_than(const std::basic_string<Char>& path, const Char* separators, std::size_t most) {
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t separator = path.find_first_of(separators, start);
        std::size_t end = separator == std::basic_string<Char>::npos ? path.size() : separator;
        if (end - start > most) return true;
        start = end + 1;
    }
    return false;
}

// The tests' pseudo-random numbers: the C standard's example generator,
// which gives the same sequence on every machine, so that a failing input
// can be made again.
#pragma once

#include <cstdint>

inline std::uint32_t next_random(std::uint32_t& state) {
    state = state * 1103515245u + 12345u;
    return state;
}

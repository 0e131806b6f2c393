// Unicode's canonical composition (NFC), one segment at a time: the code
// points from one that normalization begins afresh before (its combining
// class is 0 and it joins nothing before it) up to the next such one.
#pragma once

#include <cstddef>

// The most code points a segment is given: far more marks on one letter
// than any script puts there. A longer run goes in several, each composed
// by itself, so that memory does not grow with the text.
constexpr std::size_t kSegmentMost = 256;
// Canonical decomposition makes at most four code points of one.
constexpr std::size_t kComposedMost = 4 * kSegmentMost;

// Writes the composition of segment[0, size) at `out`, which has room for
// kComposedMost code points; returns how many it wrote.
std::size_t compose_segment(const char32_t* segment, std::size_t size, char32_t* out);

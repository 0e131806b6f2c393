#include "textio/translation/byte_chunks.h"

#include "test_random.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// The mask's bits gathered by multiplication, where no vector instruction
// does it, against each byte looked at in turn.
TEST(ByteChunks, MovemaskGathersTheTopBitOfEveryByte) {
    std::uint32_t state = 7;
    for (int round = 0; round < 2000; ++round) {
        unsigned char bytes[kChunkSize];
        unsigned expected = 0;
        for (unsigned i = 0; i < kChunkSize; ++i) {
            next_random(state);
            bool set = round < 16 ? i == static_cast<unsigned>(round) : (state >> 16) % 3 == 0;
            bytes[i] = set ? 'x' : 'y';
            expected |= (set ? 1u : 0u) << i;
        }
        auto mask = load_chunk(bytes) == 'x';
        EXPECT_EQ(movemask_portable(mask), expected);
        EXPECT_EQ(movemask(mask), expected);
    }
}

}  // namespace

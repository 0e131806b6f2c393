/*
 * Compares pairs of FileIdentity through same_identity: volume and index must both match, as an
 * index may recur on another volume, and index 0 counts like any other.
 */
#include "textio/system/os_handles.h"

#include <gtest/gtest.h>

namespace {

TEST(OsHandles, OneFileIsTheSameIndexOnTheSameVolume) {
    const struct {
        FileIdentity a;
        FileIdentity b;
        bool same;
    } cases[] = {
        {{1, 42}, {1, 42}, true},
        {{1, 42}, {1, 43}, false},
        {{1, 42}, {2, 42}, false},  // the same number on another file system
        {{7, 0}, {7, 0}, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(same_identity(c.a, c.b), c.same)
            << c.a.volume << ":" << c.a.index << " " << c.b.volume << ":" << c.b.index;
    }
}

}  // namespace

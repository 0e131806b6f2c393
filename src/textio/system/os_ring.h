// The seam's reads and writes in flight: the system copies a file's next
// block in, or a written piece out, while the program goes on. On Linux it
// is an io_uring, where the build has liburing and the system lets the
// process set one up (a kernel too old, the io_uring_disabled sysctl or a
// container's seccomp profile may refuse it); elsewhere there is none, and
// the streams make one call at a time.
#pragma once

#include "textio/system/os_handles.h"

#include <cstddef>
#include <cstdint>
#include <memory>

struct OsRingState;
struct OsRingClose {
    void operator()(OsRingState* ring) const;
};
// A ring, or none.
using OsRing = std::unique_ptr<OsRingState, OsRingClose>;

// A ring for up to `depth` operations at once, or none where the system has
// none. With the environment variable SCRIVLET_IO=plain there is none, so
// that the tests run the streams both ways.
OsRing os_ring_open(unsigned depth);

// Where in which file an operation reads or writes, and the tag that names
// it when it ends.
struct OsRingPlace {
    OsHandle handle;
    std::uint64_t offset;
    std::uint64_t tag;
};

// Starts a read of `size` bytes at `place` into `buffer`, or a write of them
// there, handing it to the system at once. The buffer must stay as it is
// until the operation ends. Returns false where the ring refused it.
bool os_ring_read(OsRingState& ring, OsRingPlace place, unsigned char* buffer, std::size_t size);
bool os_ring_write(OsRingState& ring, OsRingPlace place, const unsigned char* bytes, std::size_t size);

// The operation that ended: its tag and the count of bytes it moved, or -1
// where it failed, with the system's code for why (errno's). Where the wait
// itself failed, the tag is kRingLost: no operation is known to have ended,
// and the buffers of those in flight can never be reused.
struct OsRingDone {
    std::uint64_t tag;
    std::ptrdiff_t count;
    int error;
};
constexpr std::uint64_t kRingLost = ~std::uint64_t{0};
// Waits for an operation to end, sending first any that the system could
// not take when it started; at least one must be in flight.
OsRingDone os_ring_wait(OsRingState& ring);

// Whether a failed operation was interrupted, or found its file busy, and
// should be asked again, as a plain call would be.
bool os_ring_ask_again(int error);

// A write of the ring's at `offset` that ended as `done` says. A plain write
// that begins at or past the process's file-size limit raises SIGXFSZ,
// which ends the program unless it is ignored; the kernel's worker does
// not, so it is raised here, and only there: a file system that refuses a
// write as too large for it makes a failed write, as it does plainly.
void os_ring_write_failed(const OsRingDone& done, std::uint64_t offset);

// Whether the ring reads the file of `handle` as a plain read would. Not on
// FUSE: where its file system answers a read of such a file with fewer
// bytes than asked, as at the file's end, the kernel reads the rest again
// from where the read began, and a ring's read comes back full of the
// wrong bytes. With SCRIVLET_IO=ring, for the tests, a ring reads every
// regular file.
bool os_ring_reads_as_plain(OsHandle handle);

// Whether this process can have a ring, for a test that says which way
// the streams ran.
bool os_ring_available();

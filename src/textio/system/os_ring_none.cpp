// Where the system has no ring: the streams make one call at a time.
#include "textio/system/os_ring.h"

#include <cerrno>

struct OsRingState {};

void OsRingClose::operator()(OsRingState* ring) const { delete ring; }

OsRing os_ring_open(unsigned) { return nullptr; }

bool os_ring_reads_as_plain(OsHandle) { return false; }

bool os_ring_available() { return false; }

bool os_ring_read(OsRingState&, OsRingPlace, unsigned char*, std::size_t) { return false; }

bool os_ring_write(OsRingState&, OsRingPlace, const unsigned char*, std::size_t) { return false; }

OsRingDone os_ring_wait(OsRingState&) { return OsRingDone{kRingLost, -1, ENOSYS}; }

bool os_ring_ask_again(int) { return false; }

void os_ring_write_failed(const OsRingDone&, std::uint64_t) {}

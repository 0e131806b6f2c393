// Reads and writes in flight through Linux's io_uring (liburing).
#include "textio/system/os_ring.h"

#include <liburing.h>
#include <sys/resource.h>
#include <sys/vfs.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

struct OsRingState {
    io_uring ring;
};

namespace {

bool io_setting_is(const char* value) {
    const char* io = std::getenv("SCRIVLET_IO");  // NOLINT(concurrency-mt-unsafe): one thread
    return io != nullptr && std::strcmp(io, value) == 0;
}

bool kept_plain() { return io_setting_is("plain"); }

constexpr long kFuseMagic = 0x65735546;

// The kernel's task work runs when the program waits, not by interrupting
// its translation; older kernels take fewer flags, the oldest none.
constexpr unsigned kSetups[] = {IORING_SETUP_SINGLE_ISSUER | IORING_SETUP_DEFER_TASKRUN, IORING_SETUP_COOP_TASKRUN, 0};

io_uring_sqe* next_entry(OsRingState& ring, std::uint64_t tag) {
    io_uring_sqe* sqe = io_uring_get_sqe(&ring.ring);
    if (sqe != nullptr) io_uring_sqe_set_data64(sqe, tag);
    return sqe;
}

// Each operation goes to the kernel's workers (IOSQE_ASYNC): a read from
// the page cache would otherwise be copied at once, in this thread, and
// some file systems write at once too, and then nothing would overlap. It
// is handed to the kernel at once, so that it works while the program
// translates; an entry the kernel cannot take now stays queued, and goes
// with the next wait: it is in flight either way.
void hand_over(OsRingState& ring, io_uring_sqe* sqe) {
    io_uring_sqe_set_flags(sqe, IOSQE_ASYNC);
    static_cast<void>(io_uring_submit(&ring.ring));
}

}  // namespace

void OsRingClose::operator()(OsRingState* ring) const {
    io_uring_queue_exit(&ring->ring);
    delete ring;
}

OsRing os_ring_open(unsigned depth) {
    if (kept_plain()) return nullptr;
    OsRing made(new OsRingState);
    for (unsigned flags : kSetups) {
        if (io_uring_queue_init(depth, &made->ring, flags) == 0) return made;
    }
    // Nothing was set up: nothing to close.
    delete made.release();
    return nullptr;
}

bool os_ring_reads_as_plain(OsHandle handle) {
    if (io_setting_is("ring")) return true;
    struct statfs fs {};
    return fstatfs(static_cast<int>(handle), &fs) == 0 && fs.f_type != kFuseMagic;
}

bool os_ring_available() { return os_ring_open(1) != nullptr; }

bool os_ring_read(OsRingState& ring, OsRingPlace place, unsigned char* buffer, std::size_t size) {
    io_uring_sqe* sqe = next_entry(ring, place.tag);
    if (sqe == nullptr) return false;
    io_uring_prep_read(sqe, static_cast<int>(place.handle), buffer, static_cast<unsigned>(size), place.offset);
    hand_over(ring, sqe);
    return true;
}

bool os_ring_write(OsRingState& ring, OsRingPlace place, const unsigned char* bytes, std::size_t size) {
    io_uring_sqe* sqe = next_entry(ring, place.tag);
    if (sqe == nullptr) return false;
    io_uring_prep_write(sqe, static_cast<int>(place.handle), bytes, static_cast<unsigned>(size), place.offset);
    hand_over(ring, sqe);
    return true;
}

OsRingDone os_ring_wait(OsRingState& ring) {
    io_uring_cqe* cqe = nullptr;
    int result;
    do {
        result = io_uring_submit_and_wait(&ring.ring, 1);
        if (result >= 0) result = io_uring_peek_cqe(&ring.ring, &cqe);
    } while (result == -EINTR || result == -EAGAIN || (result == 0 && cqe == nullptr));
    if (result < 0) return OsRingDone{kRingLost, -1, -result};
    OsRingDone done{io_uring_cqe_get_data64(cqe), cqe->res, 0};
    io_uring_cqe_seen(&ring.ring, cqe);
    if (done.count < 0) {
        done.error = static_cast<int>(-done.count);
        done.count = -1;
    }
    return done;
}

bool os_ring_ask_again(int error) { return error == EINTR || error == EAGAIN; }

void os_ring_write_failed(const OsRingDone& done, std::uint64_t offset) {
    struct rlimit limit {};
    if (done.count != -1 || done.error != EFBIG || getrlimit(RLIMIT_FSIZE, &limit) != 0 ||
        limit.rlim_cur == RLIM_INFINITY)
        return;
    if (offset >= static_cast<std::uint64_t>(limit.rlim_cur)) static_cast<void>(std::raise(SIGXFSZ));
}

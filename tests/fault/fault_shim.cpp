// Makes one read or one write of a run fail, for the fault-injection test.
// Preloaded into the built program (LD_PRELOAD), it stands in for the C
// library's read and write, which the program reaches the system through:
//
//   SCRIVLET_FAULT=read:N:KIND or write:N:KIND
//       the Nth call of that kind (from 1) fails: KIND is EIO or ENOSPC (a
//       failure), EINTR or EAGAIN (the call does nothing and says so), or
//       short (the call does half of what it was asked, at least a byte).
//   SCRIVLET_FAULT_LOG=PATH
//       every call is added to PATH as "read|write FD SIZE RESULT".
//
// Only the program under test loads it; it is never part of the program.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

using Call = ssize_t (*)(int, void*, size_t);
using WriteCall = ssize_t (*)(int, const void*, size_t);

enum class Kind { None, Fails, Interrupted, WouldBlock, Short };

struct Fault {
    bool on_read = false;
    long call = 0;
    Kind kind = Kind::None;
    int error = 0;
};

Fault g_fault;
long g_reads = 0;
long g_writes = 0;
int g_log = -1;

WriteCall real_write() {
    static WriteCall call = reinterpret_cast<WriteCall>(dlsym(RTLD_NEXT, "write"));
    return call;
}

Call real_read() {
    static Call call = reinterpret_cast<Call>(dlsym(RTLD_NEXT, "read"));
    return call;
}

Fault parse(const char* setting) {
    Fault fault;
    char op[8] = {};
    char kind[16] = {};
    if (setting == nullptr || std::sscanf(setting, "%7[a-z]:%ld:%15[A-Za-z]", op, &fault.call, kind) != 3) return fault;
    fault.on_read = std::strcmp(op, "read") == 0;
    const struct {
        const char* name;
        Kind kind;
        int error;
    } kinds[] = {{"EIO", Kind::Fails, EIO},
                 {"ENOSPC", Kind::Fails, ENOSPC},
                 {"EINTR", Kind::Interrupted, EINTR},
                 {"EAGAIN", Kind::WouldBlock, EAGAIN},
                 {"short", Kind::Short, 0}};
    for (const auto& k : kinds) {
        if (std::strcmp(kind, k.name) == 0) {
            fault.kind = k.kind;
            fault.error = k.error;
        }
    }
    return fault;
}

__attribute__((constructor)) void start() {
    g_fault = parse(std::getenv("SCRIVLET_FAULT"));
    const char* log = std::getenv("SCRIVLET_FAULT_LOG");
    if (log != nullptr) g_log = open(log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
}

void note(const char* op, int fd, size_t size, ssize_t result) {
    if (g_log == -1) return;
    char line[96];
    int length = std::snprintf(line, sizeof line, "%s %d %zu %zd\n", op, fd, size, result);
    if (length > 0) real_write()(g_log, line, static_cast<size_t>(length));
}

// Does the call, or fails it if it is the one chosen.
template <typename Do>
ssize_t call_or_fail(bool is_read, long number, size_t size, Do call) {
    bool chosen = g_fault.kind != Kind::None && g_fault.on_read == is_read && g_fault.call == number;
    if (!chosen) return call(size);
    switch (g_fault.kind) {
    case Kind::Short: return call(size > 1 ? size / 2 : size);
    case Kind::None: return call(size);
    default: errno = g_fault.error; return -1;
    }
}

}  // namespace

extern "C" ssize_t read(int fd, void* buffer, size_t size) {
    ssize_t result = call_or_fail(true, ++g_reads, size, [&](size_t n) { return real_read()(fd, buffer, n); });
    int saved = errno;
    note("read", fd, size, result);
    errno = saved;
    return result;
}

extern "C" ssize_t write(int fd, const void* bytes, size_t size) {
    ssize_t result = call_or_fail(false, ++g_writes, size, [&](size_t n) { return real_write()(fd, bytes, n); });
    int saved = errno;
    note("write", fd, size, result);
    errno = saved;
    return result;
}

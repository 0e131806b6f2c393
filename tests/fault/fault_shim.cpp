// Makes one call of a run fail, for the fault-injection test. Preloaded into
// the built program (LD_PRELOAD), it stands in for the C library's read,
// write, close and ftruncate, which the program reaches the system through:
//
//   SCRIVLET_FAULT=OP:N:KIND, OP one of read, write, close, ftruncate
//       the Nth call of OP (from 1) fails: KIND is an errno name such as
//       EIO, ENOSPC or EPERM (the call does nothing and fails with it), or
//       short (a read or write does half of what it was asked, at least a
//       byte). EINTR and EAGAIN fail the same way, as the system would
//       report an interrupted or a would-block call that did nothing.
//   SCRIVLET_FAULT_LOG=PATH
//       every call is added to PATH as "OP FD SIZE RESULT"; for close, SIZE
//       is the path the descriptor was open on.
//
// Only the program under test loads it; it is never part of the program.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

enum class Op { Read, Write, Close, Truncate, Count };

struct Fault {
    Op op = Op::Count;  // none
    long call = 0;
    bool halves = false;  // a short count instead of an error
    int error = 0;
};

Fault g_fault;
long g_calls[static_cast<int>(Op::Count)] = {};
int g_log = -1;

template <typename Call>
Call next_symbol(const char* name) {
    return reinterpret_cast<Call>(dlsym(RTLD_NEXT, name));
}

ssize_t real_read(int fd, void* buffer, size_t size) {
    static auto call = next_symbol<ssize_t (*)(int, void*, size_t)>("read");
    return call(fd, buffer, size);
}
ssize_t real_write(int fd, const void* bytes, size_t size) {
    static auto call = next_symbol<ssize_t (*)(int, const void*, size_t)>("write");
    return call(fd, bytes, size);
}
int real_close(int fd) {
    static auto call = next_symbol<int (*)(int)>("close");
    return call(fd);
}
int real_ftruncate(int fd, off_t length) {
    static auto call = next_symbol<int (*)(int, off_t)>("ftruncate");
    return call(fd, length);
}

#define ERRNO_NAME(name) \
    { #name, name }
const struct {
    const char* name;
    int error;
} kErrnoNames[] = {
    ERRNO_NAME(EIO),    ERRNO_NAME(ENOSPC), ERRNO_NAME(EPERM),   ERRNO_NAME(EFBIG),  ERRNO_NAME(EDQUOT),
    ERRNO_NAME(EINTR),  ERRNO_NAME(EAGAIN), ERRNO_NAME(EBADF),   ERRNO_NAME(EINVAL), ERRNO_NAME(EACCES),
    ERRNO_NAME(EROFS),  ERRNO_NAME(EPIPE),  ERRNO_NAME(ENOMEM),  ERRNO_NAME(ENXIO),  ERRNO_NAME(ESTALE),
    ERRNO_NAME(EISDIR), ERRNO_NAME(ENOENT), ERRNO_NAME(ETXTBSY),
};
#undef ERRNO_NAME

Fault parse(const char* setting) {
    Fault fault;
    char op[16] = {};
    char kind[16] = {};
    if (setting == nullptr || std::sscanf(setting, "%15[a-z]:%ld:%15[A-Za-z]", op, &fault.call, kind) != 3)
        return fault;
    const char* ops[] = {"read", "write", "close", "ftruncate"};
    for (int i = 0; i < static_cast<int>(Op::Count); ++i) {
        if (std::strcmp(op, ops[i]) == 0) fault.op = static_cast<Op>(i);
    }
    fault.halves = std::strcmp(kind, "short") == 0;
    for (const auto& known : kErrnoNames) {
        if (std::strcmp(kind, known.name) == 0) fault.error = known.error;
    }
    if (!fault.halves && fault.error == 0) {
        std::fprintf(stderr, "fault_shim: unknown kind %s\n", kind);
        std::abort();
    }
    return fault;
}

__attribute__((constructor)) void start() {
    g_fault = parse(std::getenv("SCRIVLET_FAULT"));
    const char* log = std::getenv("SCRIVLET_FAULT_LOG");
    if (log != nullptr) g_log = open(log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
}

void note(const char* op, int fd, const char* size, long result) {
    if (g_log == -1) return;
    char line[PATH_MAX + 64];
    int length = std::snprintf(line, sizeof line, "%s %d %s %ld\n", op, fd, size, result);
    if (length > 0) real_write(g_log, line, static_cast<size_t>(length));
}

void note(const char* op, int fd, size_t size, long result) {
    char number[32];
    std::snprintf(number, sizeof number, "%zu", size);
    note(op, fd, number, result);
}

// Whether this call is the one chosen to fail; counts it either way.
bool chosen(Op op) { return ++g_calls[static_cast<int>(op)] == g_fault.call && g_fault.op == op; }

// A read or a write: done, halved, or failed, as the fault says; logged.
template <typename Call>
ssize_t transfer(Op op, const char* name, int fd, size_t size, Call call) {
    ssize_t result;
    if (!chosen(op)) {
        result = call(size);
    } else if (g_fault.halves) {
        result = call(size > 1 ? size / 2 : size);
    } else {
        errno = g_fault.error;
        result = -1;
    }
    int saved = errno;
    note(name, fd, size, result);
    errno = saved;
    return result;
}

}  // namespace

extern "C" ssize_t read(int fd, void* buffer, size_t size) {
    return transfer(Op::Read, "read", fd, size, [&](size_t n) { return real_read(fd, buffer, n); });
}

extern "C" ssize_t write(int fd, const void* bytes, size_t size) {
    return transfer(Op::Write, "write", fd, size, [&](size_t n) { return real_write(fd, bytes, n); });
}

extern "C" int close(int fd) {
    char link[64];
    char path[PATH_MAX] = "?";
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    ssize_t length = readlink(link, path, sizeof path - 1);
    if (length > 0) path[length] = '\0';
    int result;
    if (chosen(Op::Close) && !g_fault.halves) {
        // The descriptor is released all the same, as Linux does.
        real_close(fd);
        errno = g_fault.error;
        result = -1;
    } else {
        result = real_close(fd);
    }
    int saved = errno;
    note("close", fd, path, result);
    errno = saved;
    return result;
}

extern "C" int ftruncate(int fd, off_t length) {
    int result;
    if (chosen(Op::Truncate) && !g_fault.halves) {
        errno = g_fault.error;
        result = -1;
    } else {
        result = real_ftruncate(fd, length);
    }
    int saved = errno;
    note("ftruncate", fd, static_cast<size_t>(length), result);
    errno = saved;
    return result;
}

// Makes calls of a run fail, for the fault-injection test. Preloaded into the
// built program (LD_PRELOAD), it stands in for the C library's read, write,
// close, ftruncate, fallocate, open, poll, linkat and rename, which the
// program reaches the system through:
//
//   SCRIVLET_FAULT=OP:N:KIND[,OP:N:KIND...], OP one of read, write, close,
//   ftruncate, fallocate, open, poll, linkat, rename
//       the Nth call of OP (from 1) fails: KIND is an errno name such as
//       EIO, ENOSPC or EPERM (the call does nothing and fails with it), or
//       short (a read or write does half of what it was asked, at least a
//       byte). EINTR and EAGAIN fail the same way, as the system would
//       report an interrupted or a would-block call that did nothing. Up
//       to four faults, each of its own call.
//   SCRIVLET_CHANGE=OFFSET:BYTE[,OFFSET:BYTE...]
//       when a file open for reading alone is sought back to its start, the
//       byte at each OFFSET becomes BYTE (both in hex), as another program
//       may change a file while it is read; and so after a read whose fault
//       is KIND `change` (`read:2:change`: the second read is made, then
//       its file changed).
//   SCRIVLET_FAULT_LOG=PATH
//       every call is added to PATH as "OP FD SIZE RESULT"; for close, SIZE
//       is the path the descriptor was open on, and for open the path
//       opened (FD is then -1).
//
// Only the program under test loads it; it is never part of the program.
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/types.h>
#include <unistd.h>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

enum class Op { Read, Write, Close, Truncate, Reserve, Open, Poll, Link, Rename, Count };
const char* const kOpNames[] = {"read", "write", "close", "ftruncate", "fallocate", "open", "poll", "linkat", "rename"};

struct Fault {
    Op op = Op::Count;  // none
    long call = 0;
    bool halves = false;   // a short count instead of an error
    bool changes = false;  // made, then SCRIVLET_CHANGE written into its file
    int error = 0;
};

constexpr int kMostFaults = 4;
Fault g_faults[kMostFaults];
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
int real_fallocate(int fd, int mode, off_t offset, off_t length) {
    static auto call = next_symbol<int (*)(int, int, off_t, off_t)>("fallocate");
    return call(fd, mode, offset, length);
}
int real_open(const char* path, int flags, mode_t mode) {
    static auto call = next_symbol<int (*)(const char*, int, ...)>("open");
    return call(path, flags, mode);
}
int real_poll(struct pollfd* fds, nfds_t count, int timeout) {
    static auto call = next_symbol<int (*)(struct pollfd*, nfds_t, int)>("poll");
    return call(fds, count, timeout);
}
int real_linkat(int from_dir, const char* from, int to_dir, const char* to, int flags) {
    static auto call = next_symbol<int (*)(int, const char*, int, const char*, int)>("linkat");
    return call(from_dir, from, to_dir, to, flags);
}
int real_rename(const char* from, const char* to) {
    static auto call = next_symbol<int (*)(const char*, const char*)>("rename");
    return call(from, to);
}
off_t real_lseek(int fd, off_t offset, int whence) {
    static auto call = next_symbol<off_t (*)(int, off_t, int)>("lseek");
    return call(fd, offset, whence);
}

#define ERRNO_NAME(name) \
    { #name, name }
const struct {
    const char* name;
    int error;
} kErrnoNames[] = {
    ERRNO_NAME(EIO),    ERRNO_NAME(ENOSPC),       ERRNO_NAME(EPERM),      ERRNO_NAME(EFBIG),  ERRNO_NAME(EDQUOT),
    ERRNO_NAME(EINTR),  ERRNO_NAME(EAGAIN),       ERRNO_NAME(EBADF),      ERRNO_NAME(EINVAL), ERRNO_NAME(EACCES),
    ERRNO_NAME(EROFS),  ERRNO_NAME(EPIPE),        ERRNO_NAME(ENOMEM),     ERRNO_NAME(ENXIO),  ERRNO_NAME(ESTALE),
    ERRNO_NAME(EISDIR), ERRNO_NAME(ENOENT),       ERRNO_NAME(ETXTBSY),    ERRNO_NAME(EXDEV),  ERRNO_NAME(EMFILE),
    ERRNO_NAME(ENFILE), ERRNO_NAME(ENAMETOOLONG), ERRNO_NAME(EOPNOTSUPP),
};
#undef ERRNO_NAME

[[noreturn]] void refuse(const char* what) {
    std::fprintf(stderr, "fault_shim: cannot read SCRIVLET_FAULT at %s\n", what);
    std::abort();
}

Fault parse_one(const char* setting) {
    Fault fault;
    char op[16] = {};
    char kind[16] = {};
    if (std::sscanf(setting, "%15[a-z]:%ld:%15[A-Za-z]", op, &fault.call, kind) != 3) refuse(setting);
    for (int i = 0; i < static_cast<int>(Op::Count); ++i) {
        if (std::strcmp(op, kOpNames[i]) == 0) fault.op = static_cast<Op>(i);
    }
    fault.halves = std::strcmp(kind, "short") == 0;
    fault.changes = std::strcmp(kind, "change") == 0;
    for (const auto& known : kErrnoNames) {
        if (std::strcmp(kind, known.name) == 0) fault.error = known.error;
    }
    if (fault.op == Op::Count || (!fault.halves && !fault.changes && fault.error == 0)) refuse(setting);
    return fault;
}

__attribute__((constructor)) void start() {
    const char* setting = std::getenv("SCRIVLET_FAULT");
    for (int i = 0; setting != nullptr && *setting != '\0'; ++i) {
        if (i == kMostFaults) refuse(setting);
        g_faults[i] = parse_one(setting);
        setting = std::strchr(setting, ',');
        if (setting != nullptr) ++setting;
    }
    // The log takes a descriptor far above the standard ones, which a run
    // may start without.
    const char* log = std::getenv("SCRIVLET_FAULT_LOG");
    int opened = log != nullptr ? real_open(log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666) : -1;
    if (opened != -1) {
        g_log = fcntl(opened, F_DUPFD_CLOEXEC, 100);
        real_close(opened);
    }
}

void note(Op op, int fd, const char* size, long result) {
    if (g_log == -1) return;
    char line[PATH_MAX + 64];
    int length = std::snprintf(line, sizeof line, "%s %d %s %ld\n", kOpNames[static_cast<int>(op)], fd, size, result);
    if (length > 0) real_write(g_log, line, static_cast<size_t>(length));
}

// Logs a call, leaving errno as the call left it; returns its result.
template <typename Result>
Result logged(Op op, int fd, const char* size, Result result) {
    int saved = errno;
    note(op, fd, size, static_cast<long>(result));
    errno = saved;
    return result;
}
template <typename Result>
Result logged(Op op, int fd, size_t size, Result result) {
    char number[32];
    std::snprintf(number, sizeof number, "%zu", size);
    return logged(op, fd, number, result);
}

// The fault chosen for this call, or none; counts the call either way.
const Fault* chosen(Op op) {
    long number = ++g_calls[static_cast<int>(op)];
    for (const Fault& fault : g_faults) {
        if (fault.op == op && fault.call == number) return &fault;
    }
    return nullptr;
}

void change_file(int fd);

// A read or a write: done, halved, done with its file changed after it, or
// failed, as the fault says.
template <typename Call>
ssize_t transfer(Op op, int fd, size_t size, Call call) {
    const Fault* fault = chosen(op);
    if (fault == nullptr) return call(size);
    if (fault->halves) return call(size > 1 ? size / 2 : size);
    if (fault->changes) {
        ssize_t done = call(size);
        int saved = errno;
        change_file(fd);
        errno = saved;
        return done;
    }
    errno = fault->error;
    return -1;
}

// Any other call: failed, doing nothing, or made.
template <typename Call>
int failed_or_made(Op op, Call call) {
    const Fault* fault = chosen(op);
    if (fault == nullptr || fault->error == 0) return call();
    errno = fault->error;
    return -1;
}

}  // namespace

extern "C" ssize_t read(int fd, void* buffer, size_t size) {
    return logged(Op::Read, fd, size, transfer(Op::Read, fd, size, [&](size_t n) { return real_read(fd, buffer, n); }));
}

extern "C" ssize_t write(int fd, const void* bytes, size_t size) {
    return logged(Op::Write, fd, size,
                  transfer(Op::Write, fd, size, [&](size_t n) { return real_write(fd, bytes, n); }));
}

extern "C" int close(int fd) {
    char link[64];
    char path[PATH_MAX] = "?";
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    ssize_t length = readlink(link, path, sizeof path - 1);
    if (length > 0) path[length] = '\0';
    const Fault* fault = chosen(Op::Close);
    int result = real_close(fd);
    // The descriptor is released all the same, as Linux does.
    if (fault != nullptr && fault->error != 0) {
        errno = fault->error;
        result = -1;
    }
    return logged(Op::Close, fd, path, result);
}

extern "C" int ftruncate(int fd, off_t length) {
    return logged(Op::Truncate, fd, static_cast<size_t>(length),
                  failed_or_made(Op::Truncate, [&] { return real_ftruncate(fd, length); }));
}

// For SIZE, the length laid out.
extern "C" int fallocate(int fd, int mode, off_t offset, off_t length) {
    return logged(Op::Reserve, fd, static_cast<size_t>(length),
                  failed_or_made(Op::Reserve, [&] { return real_fallocate(fd, mode, offset, length); }));
}

extern "C" int open(const char* path, int flags, ...) {
    mode_t mode = 0;
    if ((flags & O_CREAT) != 0) {
        va_list rest;
        va_start(rest, flags);
        mode = static_cast<mode_t>(va_arg(rest, int));
        va_end(rest);
    }
    return logged(Op::Open, -1, path, failed_or_made(Op::Open, [&] { return real_open(path, flags, mode); }));
}

extern "C" int linkat(int from_dir, const char* from, int to_dir, const char* to, int flags) {
    return logged(Op::Link, from_dir, to,
                  failed_or_made(Op::Link, [&] { return real_linkat(from_dir, from, to_dir, to, flags); }));
}

extern "C" int rename(const char* from, const char* to) {
    return logged(Op::Rename, -1, to, failed_or_made(Op::Rename, [&] { return real_rename(from, to); }));
}

extern "C" int poll(struct pollfd* fds, nfds_t count, int timeout) {
    return logged(Op::Poll, count > 0 ? fds[0].fd : -1, static_cast<size_t>(count),
                  failed_or_made(Op::Poll, [&] { return real_poll(fds, count, timeout); }));
}

namespace {

// Writes SCRIVLET_CHANGE's bytes into the file that `fd` reads.
void change_file(int fd) {
    const char* setting = std::getenv("SCRIVLET_CHANGE");
    if (setting == nullptr || (fcntl(fd, F_GETFL) & O_ACCMODE) != O_RDONLY) return;
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    int file = real_open(link, O_WRONLY | O_CLOEXEC, 0);
    if (file == -1) refuse(setting);
    for (; setting != nullptr && *setting != '\0'; setting = std::strchr(setting, ',')) {
        if (*setting == ',') ++setting;
        unsigned long offset = 0;
        unsigned byte = 0;
        if (std::sscanf(setting, "%lx:%x", &offset, &byte) != 2) refuse(setting);
        unsigned char value = static_cast<unsigned char>(byte);
        if (pwrite(file, &value, 1, static_cast<off_t>(offset)) != 1) refuse(setting);
    }
    real_close(file);
}

}  // namespace

extern "C" off_t lseek(int fd, off_t offset, int whence) {
    off_t result = real_lseek(fd, offset, whence);
    if (result == 0 && offset == 0 && whence == SEEK_SET) change_file(fd);
    return result;
}

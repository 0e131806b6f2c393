// The seam on POSIX systems: file descriptors.
#include "textio/system/os_handles.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

namespace {

int descriptor(OsHandle handle) { return static_cast<int>(handle); }

OsStream described(int fd, const struct stat& st) {
    OsStream stream;
    stream.handle = fd;
    if (S_ISREG(st.st_mode)) {
        stream.kind = StreamKind::RegularFile;
        stream.identity.volume = static_cast<std::uint64_t>(st.st_dev);
        stream.identity.index = static_cast<std::uint64_t>(st.st_ino);
        stream.size = static_cast<std::uint64_t>(st.st_size);
    } else if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) {
        stream.kind = StreamKind::Pipe;
    } else if (S_ISCHR(st.st_mode)) {
        stream.kind = StreamKind::Device;
    } else {
        stream.kind = StreamKind::OtherFile;
    }
    return stream;
}

// Waits until the descriptor is ready for `events`; false if it cannot be
// waited on.
bool wait_until_ready(int fd, short events) {
    struct pollfd ready = {fd, events, 0};
    int n;
    do {
        n = poll(&ready, 1, -1);
    } while (n == -1 && errno == EINTR);
    return n == 1;
}

bool would_block() { return errno == EAGAIN || errno == EWOULDBLOCK; }

}  // namespace

bool same_identity(const FileIdentity& a, const FileIdentity& b) { return a.volume == b.volume && a.index == b.index; }

bool same_file(const OsStream& a, const OsStream& b) {
    return a.kind == StreamKind::RegularFile && b.kind == StreamKind::RegularFile &&
           same_identity(a.identity, b.identity);
}

std::vector<std::string> os_arguments(int argc, char** argv) { return std::vector<std::string>(argv, argv + argc); }

std::string os_shown_name(const OsStream&, std::string_view name) { return std::string(name); }

void os_prepare_standard_handles() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
            // open() takes the lowest free descriptor, which is this one.
            if (open("/dev/null", O_RDWR) == -1) return;
        }
    }
}

OsHandle os_standard_handle(StandardStream which) {
    switch (which) {
    case StandardStream::Input: return STDIN_FILENO;
    case StandardStream::Output: return STDOUT_FILENO;
    case StandardStream::Error: return STDERR_FILENO;
    }
    return STDERR_FILENO;
}

bool os_open_for_reading(const char* name, OsStream* opened) {
    int fd;
    do {
        fd = open(name, O_RDONLY | O_CLOEXEC);
    } while (fd == -1 && errno == EINTR);
    if (fd == -1) return false;
    struct stat st;
    if (fstat(fd, &st) == -1 || S_ISDIR(st.st_mode)) {
        close(fd);
        return false;
    }
    *opened = described(fd, st);
    return true;
}

bool os_remove(const char* name) { return unlink(name) == 0; }

bool os_rewind(OsHandle handle) { return lseek(static_cast<int>(handle), 0, SEEK_SET) == 0; }

bool os_text_code_page(CodePage*) { return false; }

bool os_is_folder(const char* name) {
    struct stat st;
    return stat(name, &st) == 0 && S_ISDIR(st.st_mode);
}

bool os_open_for_writing(const char* name, OsStream* opened) {
    int fd;
    do {
        fd = open(name, O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    } while (fd == -1 && errno == EINTR);
    if (fd == -1) return false;
    *opened = os_describe(fd);
    return true;
}

bool os_truncate(OsHandle handle) {
    int result;
    do {
        result = ftruncate(descriptor(handle), 0);
    } while (result == -1 && errno == EINTR);
    return result == 0;
}

bool os_close(OsHandle handle) {
    // After EINTR the descriptor is already released on Linux: do not retry.
    return close(descriptor(handle)) == 0 || errno == EINTR;
}

OsStream os_describe(OsHandle handle) {
    struct stat st;
    if (fstat(descriptor(handle), &st) == -1) {
        OsStream unknown;
        unknown.handle = handle;
        unknown.kind = StreamKind::Device;
        return unknown;
    }
    return described(descriptor(handle), st);
}

std::ptrdiff_t os_read(OsHandle handle, unsigned char* buffer, std::size_t size) {
    for (;;) {
        ssize_t n = read(descriptor(handle), buffer, size);
        if (n >= 0) return n;
        if (errno == EINTR) continue;
        // A non-blocking descriptor shared with a parent: wait for data.
        if (would_block() && wait_until_ready(descriptor(handle), POLLIN)) continue;
        return -1;
    }
}

bool os_write(const OsStream& stream, const unsigned char* bytes, std::size_t size) {
    OsHandle handle = stream.handle;
    while (size > 0) {
        ssize_t n = write(descriptor(handle), bytes, size);
        if (n > 0) {
            bytes += n;
            size -= static_cast<std::size_t>(n);
        } else if (n == -1 && errno == EINTR) {
            continue;
        } else if (!(n == -1 && would_block() && wait_until_ready(descriptor(handle), POLLOUT))) {
            return false;
        }
    }
    return true;
}

// The seam on POSIX systems: file descriptors.
#include "textio/system/os_handles.h"

#include "textio/system/path_parts.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>

#ifdef __linux__
#include <linux/magic.h>
#include <sys/resource.h>
#include <sys/vfs.h>
#endif

namespace {

int descriptor(OsHandle handle) { return static_cast<int>(handle); }

// When a file's bytes last changed, in nanoseconds: its modification time.
std::uint64_t modified_of(const struct stat& st) {
    return static_cast<std::uint64_t>(st.st_mtim.tv_sec) * 1000000000u + static_cast<std::uint64_t>(st.st_mtim.tv_nsec);
}

OsStream described(int fd, const struct stat& st) {
    OsStream stream;
    stream.handle = fd;
    if (S_ISREG(st.st_mode)) {
        stream.kind = StreamKind::RegularFile;
        stream.identity.volume = static_cast<std::uint64_t>(st.st_dev);
        stream.identity.index = static_cast<std::uint64_t>(st.st_ino);
        stream.size = static_cast<std::uint64_t>(st.st_size);
        stream.modified = modified_of(st);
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

OsFailure os_failure() { return os_failure_of(errno); }

OsFailure os_failure_of(int error) {
    switch (error) {
    case ENOENT: return OsFailure::Missing;
    case ENOTDIR: return OsFailure::FolderMissing;
    case EISDIR: return OsFailure::Folder;
    case EACCES:
    case EPERM: return OsFailure::NotAllowed;
    case EROFS: return OsFailure::ReadOnlyDisk;
    case ETXTBSY:
    case EBUSY: return OsFailure::InUse;
    case ENOSPC:
    case EDQUOT: return OsFailure::DiskFull;
    case ENAMETOOLONG: return OsFailure::NameTooLong;
    case EMFILE:
    case ENFILE: return OsFailure::TooManyOpen;
    case EFBIG: return OsFailure::FileTooBig;
    case ENOMEM: return OsFailure::NoMemory;
    default: return OsFailure::Other;
    }
}

namespace {

std::string folder_of(const std::string& path) {
    std::string::size_type slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : path.substr(0, slash);
}

bool is_folder(const std::string& name) {
    struct stat st;
    return stat(name.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Whether the program may do `mode` (R_OK, W_OK) to the file, as an open
// of it would find: by the program's effective user.
bool allowed(const char* name, int mode) { return faccessat(AT_FDCWD, name, mode, AT_EACCESS) == 0; }

}  // namespace

OsFailure os_failure_at(const char* name) {
    int error = errno;
    // A file system that takes no such name (a character FAT refuses).
    if (error == EINVAL || error == EILSEQ) return OsFailure::BadName;
    OsFailure failure = os_failure_of(error);
    std::string path(name);
    switch (failure) {
    case OsFailure::Missing: return is_folder(folder_of(path)) ? failure : OsFailure::FolderMissing;
    case OsFailure::NameTooLong: return part_longer_than(path, "/", NAME_MAX) ? failure : OsFailure::PathTooLong;
    case OsFailure::NotAllowed:
        if (is_folder(path)) return OsFailure::Folder;
        // A document that may be read but not written, in a folder that
        // may be written.
        if (allowed(name, R_OK) && !allowed(name, W_OK) && allowed(folder_of(path).c_str(), W_OK))
            return OsFailure::ReadOnlyFile;
        return failure;
    default: return failure;
    }
}

// A console of its own is Windows' alone: a terminal on Linux says nothing
// of who opened it.
bool os_console_of_its_own() { return false; }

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
        errno = EISDIR;
        return false;
    }
    *opened = described(fd, st);
    return true;
}

bool os_remove(const char* name) { return unlink(name) == 0; }

bool os_rewind(OsHandle handle) { return lseek(static_cast<int>(handle), 0, SEEK_SET) == 0; }

bool os_position(OsHandle handle, std::uint64_t* offset) {
    off_t at = lseek(descriptor(handle), 0, SEEK_CUR);
    if (at == -1) return false;
    *offset = static_cast<std::uint64_t>(at);
    return true;
}

bool os_set_position(const OsStream& os, std::uint64_t offset) {
    return lseek(descriptor(os.handle), static_cast<off_t>(offset), SEEK_SET) != -1;
}

bool os_unchanged(const OsStream& os) {
    struct stat st;
    if (os.kind != StreamKind::RegularFile || fstat(descriptor(os.handle), &st) == -1) return true;
    return static_cast<std::uint64_t>(st.st_size) == os.size && modified_of(st) == os.modified;
}

bool os_text_code_page(CodePage*) { return false; }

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

bool os_reserve(OsHandle handle, std::uint64_t bytes) {
#ifdef __linux__
    // Laid out only where that was measured to gain: ext4 lays room out as
    // extents that the writes then fill; tmpfs would fill it with pages at
    // once, which costs more than it saves.
    struct statfs fs;
    if (fstatfs(descriptor(handle), &fs) != 0 || fs.f_type != EXT4_SUPER_MAGIC) return false;
    // Room the file size limit does not allow is not laid out: past it the
    // program stops writing, and the room would stay with the file.
    struct rlimit limit;
    if (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && bytes > limit.rlim_cur) {
        bytes = limit.rlim_cur;
    }
    if (bytes == 0 || bytes > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) return false;
    int saved = errno;
    int result;
    do {
        result = fallocate(descriptor(handle), FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(bytes));
    } while (result == -1 && errno == EINTR);
    errno = saved;
    return result == 0;
#else
    (void)handle;
    (void)bytes;
    return false;
#endif
}

void os_trim(OsHandle handle) {
    // Cutting a file at its own size gives back the blocks past its end.
    int saved = errno;
    struct stat st;
    if (fstat(descriptor(handle), &st) == 0) {
        while (ftruncate(descriptor(handle), st.st_size) == -1 && errno == EINTR) {
        }
    }
    errno = saved;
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

#if defined(__wasi__)
// The page writes no document beside its input.
Replacing os_start_replacement(const char*, const OsStream&, OsStream*, OsReplacement*) {
    errno = ENOTSUP;
    return Replacing::Failed;
}
bool os_finish_replacement(OsReplacement&, OsHandle handle) { return os_close(handle); }
void os_abandon_replacement(OsReplacement&, OsHandle handle) { os_close(handle); }
#else
namespace {

// A name of the folder that no file has yet, short whatever the name it
// stands in for: a file of the folder hidden while it is written.
std::string temporary_name(const std::string& folder, std::random_device& seed) {
    static const char kHex[] = "0123456789abcdef";
    std::string name = "/.scrivlet-";
    for (unsigned bits = static_cast<unsigned>(seed()), i = 0; i < 8; ++i, bits >>= 4) name += kHex[bits & 0xF];
    return folder + name;
}

// Opens a new file of that name in `folder`; -1 where none was made.
int open_temporary(const std::string& folder, mode_t mode, std::string* temporary) {
    std::random_device seed;
    for (int tries = 0; tries < 100; ++tries) {
        *temporary = temporary_name(folder, seed);
        int fd;
        do {
            fd = open(temporary->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        } while (fd == -1 && errno == EINTR);
        if (fd != -1 || errno != EEXIST) return fd;
    }
    return -1;
}

}  // namespace

Replacing os_start_replacement(const char* name, const OsStream& input, OsStream* opened, OsReplacement* made) {
    *made = OsReplacement{};
    made->target = name;
    struct stat link;
    if (lstat(name, &link) == 0 && S_ISLNK(link.st_mode)) {
        // Through a link, the file it names is replaced.
        char* resolved = realpath(name, nullptr);
        if (resolved != nullptr) {
            made->target = resolved;
            std::free(resolved);
        }
    }
    struct stat old;
    made->existed = stat(made->target.c_str(), &old) == 0;
    if (made->existed && S_ISDIR(old.st_mode)) {
        errno = EISDIR;
        return Replacing::Failed;
    }
    if (made->existed && input.kind == StreamKind::RegularFile &&
        same_identity(input.identity,
                      FileIdentity{static_cast<std::uint64_t>(old.st_dev), static_cast<std::uint64_t>(old.st_ino)})) {
        return Replacing::IsTheInput;
    }
    // An old document that may not be written is not replaced, as it would
    // not be written over.
    if (made->existed && !allowed(made->target.c_str(), W_OK)) return Replacing::Failed;
    // A new file has the permissions of a new file; a replaced one keeps its own.
    mode_t mode = made->existed ? (old.st_mode & 07777) : 0666;
    std::string folder = folder_of(made->target);
    // A name the folder cannot hold is known before anything is written.
    long longest = pathconf(folder.c_str(), _PC_NAME_MAX);
    std::string::size_type slash = made->target.rfind('/');
    std::size_t length = made->target.size() - (slash == std::string::npos ? 0 : slash + 1);
    if (longest > 0 && length > static_cast<std::size_t>(longest)) {
        errno = ENAMETOOLONG;
        return Replacing::Failed;
    }
    int fd = -1;
    errno = EOPNOTSUPP;
#if defined(O_TMPFILE)
    do {
        fd = open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    } while (fd == -1 && errno == EINTR);
#endif
    if (fd == -1 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        // A file system without files that have no name yet: one with a
        // name of its own, removed if it fails.
        fd = open_temporary(folder, mode, &made->temporary);
        made->named = fd != -1;
    }
    if (fd == -1) return Replacing::Failed;
    if (made->existed) {
        // The permissions stay; the owner too where the system allows it,
        // else the new file is the user's own, as any file the user makes.
        if (fchmod(fd, old.st_mode & 07777) != 0 || fchown(fd, old.st_uid, old.st_gid) != 0) errno = 0;
    }
    *opened = os_describe(fd);
    return Replacing::Started;
}

bool os_finish_replacement(OsReplacement& made, OsHandle handle) {
    int fd = descriptor(handle);
    if (!made.named) {
        // The new file takes a name of its own beside the old one, then the
        // old one's: from the name of its descriptor, which a file without a
        // name still has.
        std::string link = "/proc/self/fd/" + std::to_string(fd);
        std::random_device seed;
        int linked = -1;
        std::string folder = folder_of(made.target);
        for (int tries = 0; tries < 100 && linked == -1; ++tries) {
            made.temporary = temporary_name(folder, seed);
            linked = linkat(AT_FDCWD, link.c_str(), AT_FDCWD, made.temporary.c_str(), AT_SYMLINK_FOLLOW);
            // Without /proc, the descriptor itself, which a user who may
            // read any folder can link.
#if defined(AT_EMPTY_PATH)
            if (linked == -1 && errno == ENOENT)
                linked = linkat(fd, "", AT_FDCWD, made.temporary.c_str(), AT_EMPTY_PATH);
#endif
            if (linked == -1 && errno != EEXIST) break;
        }
        if (linked == -1) {
            int failure = errno;
            close(fd);
            errno = failure;
            return false;
        }
        made.named = true;
    }
    if (!os_close(handle)) {
        int failure = errno;
        unlink(made.temporary.c_str());
        errno = failure;
        return false;
    }
    if (rename(made.temporary.c_str(), made.target.c_str()) != 0) {
        int failure = errno;
        unlink(made.temporary.c_str());
        errno = failure;
        return false;
    }
    return true;
}

void os_abandon_replacement(OsReplacement& made, OsHandle handle) {
    int failure = errno;
    close(descriptor(handle));
    if (made.named) unlink(made.temporary.c_str());
    errno = failure;
}
#endif

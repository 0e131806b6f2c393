// The seam on Windows: handles of the Win32 API, always in binary; the text
// streams above do their own translation, so every byte matches the POSIX
// build.
#include "textio/os_handles.h"

#include <windows.h>

// MinGW's start-up code expands wildcards in the arguments unless this says
// no: names reach the program as they were typed.
extern "C" {
int _dowildcard = 0;
}

namespace {

// A handle travels above the seam as an integer wide enough to hold it.
HANDLE win_handle(OsHandle handle) { return reinterpret_cast<HANDLE>(handle); }  // NOLINT(performance-no-int-to-ptr)
OsHandle os_handle(HANDLE handle) { return reinterpret_cast<OsHandle>(handle); }

DWORD standard_handle_id(StandardStream which) {
    switch (which) {
    case StandardStream::Input: return STD_INPUT_HANDLE;
    case StandardStream::Output: return STD_OUTPUT_HANDLE;
    case StandardStream::Error: return STD_ERROR_HANDLE;
    }
    return STD_ERROR_HANDLE;
}

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The volume and the file's number on it, or false for a directory or a
// handle that says neither. File ids (Windows 8 and later) are 128 bits on
// some file systems: both halves are folded into the index, which on NTFS
// is the low half alone. Older systems give the 64-bit file index.
bool identity_of(HANDLE handle, FileIdentity* identity) {
    FILE_BASIC_INFO basic;
    FILE_ID_INFO id;
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileInformationByHandleEx(handle, FileIdInfo, &id, sizeof id) &&
        GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic)) {
        std::uint64_t low = 0;
        std::uint64_t high = 0;
        for (int i = 7; i >= 0; --i) low = (low << 8) | id.FileId.Identifier[i];
        for (int i = 15; i >= 8; --i) high = (high << 8) | id.FileId.Identifier[i];
        identity->volume = id.VolumeSerialNumber;
        identity->index = low ^ high;
        return (basic.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    }
    if (GetFileInformationByHandle(handle, &info)) {
        identity->volume = info.dwVolumeSerialNumber;
        identity->index = (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
        return (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    }
    return false;
}

}  // namespace

bool same_identity(const FileIdentity& a, const FileIdentity& b) {
    // A handle that Wine made from an inherited Unix descriptor reports
    // volume 0. An unknown volume matches any: at worst that refuses a
    // write that was safe, never the other way round.
    bool same_volume = a.volume == b.volume || a.volume == 0 || b.volume == 0;
    return same_volume && a.index == b.index;
}

bool same_file(const OsStream& a, const OsStream& b) {
    return a.kind == StreamKind::RegularFile && b.kind == StreamKind::RegularFile &&
           same_identity(a.identity, b.identity);
}

void os_prepare_standard_handles() {
    const StandardStream all[] = {StandardStream::Input, StandardStream::Output, StandardStream::Error};
    for (StandardStream which : all) {
        HANDLE handle = GetStdHandle(standard_handle_id(which));
        if (handle != nullptr && handle != INVALID_HANDLE_VALUE) continue;
        HANDLE null_device = CreateFileA("NUL", GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING,
                                         FILE_ATTRIBUTE_NORMAL, nullptr);
        if (null_device != INVALID_HANDLE_VALUE) SetStdHandle(standard_handle_id(which), null_device);
    }
}

OsHandle os_standard_handle(StandardStream which) { return os_handle(GetStdHandle(standard_handle_id(which))); }

bool os_open_for_reading(const char* name, OsStream* opened) {
    // Without backup semantics a directory cannot be opened at all.
    HANDLE handle = CreateFileA(name, GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    *opened = os_describe(os_handle(handle));
    return true;
}

bool os_open_for_writing(const char* name, OsStream* opened) {
    HANDLE handle = CreateFileA(name, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    *opened = os_describe(os_handle(handle));
    return true;
}

bool os_truncate(OsHandle handle) {
    LARGE_INTEGER start{};
    return SetFilePointerEx(win_handle(handle), start, nullptr, FILE_BEGIN) && SetEndOfFile(win_handle(handle));
}

bool os_close(OsHandle handle) { return CloseHandle(win_handle(handle)) != 0; }

OsStream os_describe(OsHandle handle) {
    OsStream stream;
    stream.handle = handle;
    switch (GetFileType(win_handle(handle))) {
    case FILE_TYPE_DISK: stream.kind = StreamKind::OtherFile; break;
    case FILE_TYPE_PIPE: stream.kind = StreamKind::Pipe; break;
    default: stream.kind = StreamKind::Device; break;
    }
    LARGE_INTEGER size{};
    if (stream.kind == StreamKind::OtherFile && identity_of(win_handle(handle), &stream.identity) &&
        GetFileSizeEx(win_handle(handle), &size)) {
        stream.kind = StreamKind::RegularFile;
        stream.size = static_cast<std::uint64_t>(size.QuadPart);
    }
    return stream;
}

std::ptrdiff_t os_read(OsHandle handle, unsigned char* buffer, std::size_t size) {
    DWORD got = 0;
    if (ReadFile(win_handle(handle), buffer, static_cast<DWORD>(size), &got, nullptr)) {
        return static_cast<std::ptrdiff_t>(got);
    }
    // A pipe whose writer has gone is at its end.
    return GetLastError() == ERROR_BROKEN_PIPE ? 0 : -1;
}

bool os_write(OsHandle handle, const unsigned char* bytes, std::size_t size) {
    while (size > 0) {
        DWORD wrote = 0;
        if (!WriteFile(win_handle(handle), bytes, static_cast<DWORD>(size), &wrote, nullptr) || wrote == 0) {
            return false;
        }
        bytes += wrote;
        size -= wrote;
    }
    return true;
}

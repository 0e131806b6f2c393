// The seam on Windows: handles of the Win32 API, always in binary; the text
// streams above do their own translation, so every byte matches the POSIX
// build. Names are taken and opened in UTF-16, as typed.
#include "textio/system/os_handles.h"

#include "textio/charsets/code_page.h"
#include "textio/charsets/utf16.h"
#include "textio/system/name_encoding.h"
#include "textio/system/path_parts.h"

#include <windows.h>

#include <algorithm>

// MinGW's start-up code expands wildcards in the arguments unless this says
// no: names reach the program as they were typed.
extern "C" {
int _dowildcard = 0;

// The C runtime's own splitting of the wide command line, which the narrow
// one was split by too; the runtime exports it, its headers do not declare it.
struct WideStartupInfo {
    int newmode;
};
__declspec(dllimport) int __cdecl __wgetmainargs(int* argc, wchar_t*** argv, wchar_t*** env,  // NOLINT
                                                 int expand_wildcards, WideStartupInfo* info);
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

// Names and text between the program's UTF-8 and the system's UTF-16.
std::wstring wide_of_utf8(std::string_view utf8) {
    std::u16string utf16 = utf16_of_utf8(utf8);
    return std::wstring(utf16.begin(), utf16.end());
}
std::string utf8_of_wide(const wchar_t* wide) { return utf8_of_utf16(std::u16string(wide, wide + wcslen(wide))); }

// A narrow argument, in the ANSI code page, as UTF-8.
std::string utf8_of_ansi(const char* narrow) {
    int length = MultiByteToWideChar(CP_ACP, 0, narrow, -1, nullptr, 0);
    if (length <= 0) return std::string();
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, narrow, -1, &wide[0], length);
    return utf8_of_wide(wide.c_str());
}

bool starts_with(const std::wstring& text, const wchar_t* prefix) { return text.rfind(prefix, 0) == 0; }

// No ANSI code page but UTF-8 holds a character past U+FFFF: each such
// character, two UTF-16 units, becomes one ?.
std::wstring without_supplementary(const std::wstring& wide) {
    std::wstring out;
    for (std::size_t i = 0; i < wide.size(); ++i) {
        bool pair = utf16_high_surrogate(wide[i]) && i + 1 < wide.size() && utf16_low_surrogate(wide[i + 1]);
        out += pair ? L'?' : wide[i];
        i += pair ? 1 : 0;
    }
    return out;
}

bool prefixed(const std::wstring& path) { return starts_with(path, L"\\\\?\\") || starts_with(path, L"\\\\.\\"); }

// The full form of a path, from the folder the program runs in, or false
// where Windows gives none.
bool full_path(const std::wstring& path, std::wstring* full) {
    DWORD needed = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (needed == 0) return false;
    full->assign(needed, L'\0');
    DWORD length = GetFullPathNameW(path.c_str(), needed, &(*full)[0], nullptr);
    if (length == 0 || length >= needed) return false;
    full->resize(length);
    return true;
}

// The path to open for a name. A path whose full form is longer than
// MAX_PATH opens only as \\?\ and that full form (\\?\UNC\ for a share),
// which takes every character as it is; a shorter one is opened as typed,
// so that it means what it always means to Windows.
std::wstring system_path(const char* name) {
    std::wstring path = wide_of_utf8(name);
    std::wstring full;
    if (!full_path(path, &full) || full.size() < MAX_PATH) return path;
    if (prefixed(full)) return full;
    if (starts_with(full, L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

// When a file's bytes last changed, as Windows stamps it; false where it
// does not say.
bool last_write_of(HANDLE handle, std::uint64_t* modified) {
    FILE_BASIC_INFO basic;
    if (!GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic)) return false;
    *modified = static_cast<std::uint64_t>(basic.LastWriteTime.QuadPart);
    return true;
}

// Why the file could not be taken away now, or ERROR_SUCCESS where it
// could.
DWORD removal_refused(const std::wstring& path) {
    HANDLE old = CreateFileW(path.c_str(), DELETE, kShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (old == INVALID_HANDLE_VALUE) return GetLastError();
    CloseHandle(old);
    return ERROR_SUCCESS;
}

// A path from the folder's root, as ReplaceFileW needs: Wine's finds no
// folder for a bare name.
std::wstring rooted(const std::wstring& path) {
    std::wstring full;
    return prefixed(path) || !full_path(path, &full) ? path : full;
}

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

// Writes text to a console in UTF-16. Everything but a message's name is
// ASCII, which a console shows the same whatever its code page.
bool write_console(HANDLE console, const unsigned char* bytes, std::size_t size) {
    std::wstring wide = wide_of_utf8(std::string_view(reinterpret_cast<const char*>(bytes), size));
    const wchar_t* at = wide.data();
    std::size_t left = wide.size();
    while (left > 0) {
        DWORD wrote = 0;
        std::size_t take = std::min<std::size_t>(left, 16384);
        // A character of two UTF-16 units goes in one call.
        if (take < left && utf16_high_surrogate(at[take - 1])) --take;
        if (!WriteConsoleW(console, at, static_cast<DWORD>(take), &wrote, nullptr) || wrote == 0) return false;
        at += wrote;
        left -= wrote;
    }
    return true;
}

}  // namespace

std::vector<std::string> os_arguments(int argc, char** argv) {
    int count = 0;
    wchar_t** wide = nullptr;
    wchar_t** environment = nullptr;
    WideStartupInfo info{0};
    if (__wgetmainargs(&count, &wide, &environment, 0, &info) != 0 || wide == nullptr) {
        // The runtime's narrow split, whose bytes are in the ANSI code page.
        std::vector<std::string> narrow;
        narrow.reserve(static_cast<std::size_t>(argc));
        for (int i = 0; i < argc; ++i) narrow.push_back(utf8_of_ansi(argv[i]));
        return narrow;
    }
    std::vector<std::string> arguments;
    arguments.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) arguments.push_back(utf8_of_wide(wide[i]));
    return arguments;
}

std::string os_shown_name(const OsStream& stream, std::string_view name) {
    if (stream.console) return std::string(name);
    std::wstring wide = wide_of_utf8(name);
    if (wide.empty()) return std::string();
    // A system whose ANSI code page is UTF-8 takes the name whole.
    UINT page = GetACP();
    if (page != CP_UTF8) wide = without_supplementary(wide);
    DWORD flags = page == CP_UTF8 ? 0 : WC_NO_BEST_FIT_CHARS;
    const char* unheld = page == CP_UTF8 ? nullptr : "?";
    int length = static_cast<int>(wide.size());
    int size = WideCharToMultiByte(page, flags, wide.data(), length, nullptr, 0, unheld, nullptr);
    if (size <= 0) return std::string(name.size(), '?');
    std::string shown(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(page, flags, wide.data(), length, &shown[0], size, unheld, nullptr);
    return shown;
}

bool same_identity(const FileIdentity& a, const FileIdentity& b) {
    // A handle that Wine made from an inherited Unix descriptor reports
    // volume 0. An unknown volume matches any: at worst that refuses a
    // write that was safe, never the other way round.
    bool same_volume = a.volume == b.volume || a.volume == 0 || b.volume == 0;
    return same_volume && a.index == b.index;
}

// The ring, which would report errno's codes, is Linux's alone: no
// operation of it fails here.
OsFailure os_failure_of(int) { return OsFailure::Other; }

namespace {

OsFailure failure_of(DWORD error) {
    switch (error) {
    case ERROR_FILE_NOT_FOUND: return OsFailure::Missing;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME: return OsFailure::FolderMissing;
    case ERROR_INVALID_DRIVE:
    case ERROR_NOT_READY: return OsFailure::DriveMissing;
    case ERROR_DIRECTORY: return OsFailure::Folder;
    case ERROR_ACCESS_DENIED: return OsFailure::NotAllowed;
    case ERROR_FILE_READ_ONLY: return OsFailure::ReadOnlyFile;
    case ERROR_WRITE_PROTECT: return OsFailure::ReadOnlyDisk;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_UNABLE_TO_REMOVE_REPLACED:
    case ERROR_UNABLE_TO_MOVE_REPLACEMENT:
    case ERROR_UNABLE_TO_MOVE_REPLACEMENT_2: return OsFailure::InUse;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return OsFailure::DiskFull;
    case ERROR_FILENAME_EXCED_RANGE: return OsFailure::NameTooLong;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME: return OsFailure::BadName;
    case ERROR_TOO_MANY_OPEN_FILES: return OsFailure::TooManyOpen;
    case ERROR_FILE_TOO_LARGE: return OsFailure::FileTooBig;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: return OsFailure::NoMemory;
    default: return OsFailure::Other;
    }
}

// Whether a name that begins with a drive letter names a drive there is
// none of.
bool drive_missing(const std::wstring& path) {
    if (path.size() < 2 || path[1] != L':') return false;
    std::wstring root = path.substr(0, 2) + L"\\";
    return GetDriveTypeW(root.c_str()) == DRIVE_NO_ROOT_DIR;
}

}  // namespace

OsFailure os_failure() { return failure_of(GetLastError()); }

OsFailure os_failure_at(const char* name) {
    OsFailure failure = failure_of(GetLastError());
    std::wstring path = wide_of_utf8(name);
    switch (failure) {
    case OsFailure::Missing:
    case OsFailure::FolderMissing: return drive_missing(path) ? OsFailure::DriveMissing : failure;
    case OsFailure::NameTooLong: return part_longer_than(path, L"\\/", 255) ? failure : OsFailure::PathTooLong;
    case OsFailure::NotAllowed: {
        // Windows refuses to open a folder as it refuses a file that may not
        // be read, and to replace a file whose attribute says read-only.
        DWORD attributes = GetFileAttributesW(system_path(name).c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) return failure;
        if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return OsFailure::Folder;
        if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) return OsFailure::ReadOnlyFile;
        return failure;
    }
    default: return failure;
    }
}

// A console that no other program shares, read at the keyboard: the one
// Windows opened for the program when it was started from Explorer.
bool os_console_of_its_own() {
    DWORD processes[2];
    DWORD mode = 0;
    return GetConsoleProcessList(processes, 2) == 1 && GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode);
}

void os_prepare_standard_handles() {
    const StandardStream all[] = {StandardStream::Input, StandardStream::Output, StandardStream::Error};
    for (StandardStream which : all) {
        HANDLE handle = GetStdHandle(standard_handle_id(which));
        if (handle != nullptr && handle != INVALID_HANDLE_VALUE) continue;
        HANDLE null_device = CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING,
                                         FILE_ATTRIBUTE_NORMAL, nullptr);
        if (null_device != INVALID_HANDLE_VALUE) SetStdHandle(standard_handle_id(which), null_device);
    }
}

OsHandle os_standard_handle(StandardStream which) { return os_handle(GetStdHandle(standard_handle_id(which))); }

bool os_open_for_reading(const char* name, OsStream* opened) {
    // Without backup semantics a directory cannot be opened at all.
    HANDLE handle = CreateFileW(system_path(name).c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    *opened = os_describe(os_handle(handle));
    return true;
}

bool os_remove(const char* name) { return DeleteFileW(system_path(name).c_str()) != 0; }

bool os_rewind(OsHandle handle) {
    LARGE_INTEGER start{};
    return SetFilePointerEx(win_handle(handle), start, nullptr, FILE_BEGIN) != 0;
}

bool os_position(OsHandle handle, std::uint64_t* offset) {
    LARGE_INTEGER none{};
    LARGE_INTEGER at{};
    if (SetFilePointerEx(win_handle(handle), none, &at, FILE_CURRENT) == 0) return false;
    *offset = static_cast<std::uint64_t>(at.QuadPart);
    return true;
}

bool os_set_position(const OsStream& os, std::uint64_t offset) {
    LARGE_INTEGER at{};
    at.QuadPart = static_cast<LONGLONG>(offset);
    return SetFilePointerEx(win_handle(os.handle), at, nullptr, FILE_BEGIN) != 0;
}

bool os_unchanged(const OsStream& os) {
    LARGE_INTEGER size{};
    std::uint64_t modified = 0;
    if (os.kind != StreamKind::RegularFile || !GetFileSizeEx(win_handle(os.handle), &size) ||
        !last_write_of(win_handle(os.handle), &modified)) {
        return true;
    }
    return static_cast<std::uint64_t>(size.QuadPart) == os.size && modified == os.modified;
}

namespace {

// The character of a pair of bytes in a code page of two-byte characters.
char32_t code_page_pair(unsigned number, const unsigned char* pair) {
    wchar_t wide[2] = {};
    int made = MultiByteToWideChar(number, MB_ERR_INVALID_CHARS, reinterpret_cast<const char*>(pair), 2, wide, 2);
    return made == 1 && !utf16_surrogate(wide[0]) ? wide[0] : 0;
}

}  // namespace

bool os_text_code_page(CodePage* page) {
    UINT number = GetACP();
    CPINFO info;
    if (number == 1252 || number == CP_UTF8 || !GetCPInfo(number, &info) || info.MaxCharSize > 2) return false;
    page->number = number;
    for (int i = 0; i + 1 < MAX_LEADBYTES && info.LeadByte[i] != 0; i += 2) {
        for (int byte = info.LeadByte[i]; byte <= info.LeadByte[i + 1]; ++byte) page->lead[byte] = true;
    }
    if (info.MaxCharSize == 2) page->pair_of = code_page_pair;
    for (int byte = 0; byte < 256; ++byte) {
        char narrow = static_cast<char>(byte);
        wchar_t wide = 0;
        bool single = !page->lead[byte] && MultiByteToWideChar(number, MB_ERR_INVALID_CHARS, &narrow, 1, &wide, 1) == 1;
        page->of_byte[byte] = single ? wide : 0;
    }
    return true;
}

bool os_open_for_writing(const char* name, OsStream* opened) {
    HANDLE handle = CreateFileW(system_path(name).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    *opened = os_describe(os_handle(handle));
    return true;
}

bool os_truncate(OsHandle handle) {
    LARGE_INTEGER start{};
    return SetFilePointerEx(win_handle(handle), start, nullptr, FILE_BEGIN) && SetEndOfFile(win_handle(handle));
}

// Windows lays a file out as it is written.
bool os_reserve(OsHandle, std::uint64_t) { return false; }
void os_trim(OsHandle) {}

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
        last_write_of(win_handle(handle), &stream.modified);
    }
    DWORD mode = 0;
    stream.console = stream.kind == StreamKind::Device && GetConsoleMode(win_handle(handle), &mode);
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

bool os_write(const OsStream& stream, const unsigned char* bytes, std::size_t size) {
    HANDLE handle = win_handle(stream.handle);
    if (stream.console) return write_console(handle, bytes, size);
    while (size > 0) {
        DWORD wrote = 0;
        if (!WriteFile(handle, bytes, static_cast<DWORD>(size), &wrote, nullptr) || wrote == 0) return false;
        bytes += wrote;
        size -= wrote;
    }
    return true;
}

Replacing os_start_replacement(const char* name, const OsStream& input, OsStream* opened, OsReplacement* made) {
    *made = OsReplacement{};
    made->target = name;
    std::wstring target = system_path(name);
    DWORD attributes = GetFileAttributesW(target.c_str());
    made->existed = attributes != INVALID_FILE_ATTRIBUTES;
    if (made->existed && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        SetLastError(ERROR_DIRECTORY);
        return Replacing::Failed;
    }
    if (made->existed) {
        HANDLE old = CreateFileW(target.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        FileIdentity identity;
        bool is_input = old != INVALID_HANDLE_VALUE && input.kind == StreamKind::RegularFile &&
                        identity_of(old, &identity) && same_identity(identity, input.identity);
        if (old != INVALID_HANDLE_VALUE) CloseHandle(old);
        if (is_input) return Replacing::IsTheInput;
    }
    // A name the folder cannot hold is known before anything is written.
    std::wstring::size_type separator = target.find_last_of(L"\\/");
    std::wstring folder = separator == std::wstring::npos ? std::wstring(L".") : target.substr(0, separator);
    if (target.size() - (separator == std::wstring::npos ? 0 : separator + 1) > 255) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return Replacing::Failed;
    }
    // The new file, under a short name of the folder, goes when its handle
    // is closed, as when the window is closed half way, unless it is kept
    // to be put in the old one's place.
    LARGE_INTEGER ticks{};
    QueryPerformanceCounter(&ticks);
    for (unsigned tries = 0; tries < 100; ++tries) {
        static const wchar_t kHex[] = L"0123456789abcdef";
        std::wstring temporary = folder + L"\\~scrivlet-";
        auto bits = static_cast<unsigned>(ticks.LowPart + GetCurrentProcessId() + tries);
        for (unsigned i = 0; i < 8; ++i, bits >>= 4) temporary += kHex[bits & 0xF];
        HANDLE handle = CreateFileW(temporary.c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                    nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            if (GetLastError() == ERROR_FILE_EXISTS) continue;
            return Replacing::Failed;
        }
        // Marked for deletion when its handle closes; the mark, unlike
        // FILE_FLAG_DELETE_ON_CLOSE, can be taken back.
        FILE_DISPOSITION_INFO gone{};
        gone.DeleteFile = TRUE;
        if (!SetFileInformationByHandle(handle, FileDispositionInfo, &gone, sizeof gone)) {
            DWORD failure = GetLastError();
            CloseHandle(handle);
            DeleteFileW(temporary.c_str());
            SetLastError(failure);
            return Replacing::Failed;
        }
        made->temporary = utf8_of_wide(temporary.c_str());
        made->named = true;
        *opened = os_describe(os_handle(handle));
        return Replacing::Started;
    }
    return Replacing::Failed;
}

bool os_finish_replacement(OsReplacement& made, OsHandle handle) {
    std::wstring temporary = wide_of_utf8(made.temporary);
    std::wstring target = system_path(made.target.c_str());
    FILE_DISPOSITION_INFO keep{};
    keep.DeleteFile = FALSE;
    if (!SetFileInformationByHandle(win_handle(handle), FileDispositionInfo, &keep, sizeof keep)) {
        DWORD failure = GetLastError();
        CloseHandle(win_handle(handle));
        SetLastError(failure);
        return false;
    }
    if (!CloseHandle(win_handle(handle))) {
        DWORD failure = GetLastError();
        DeleteFileW(temporary.c_str());
        SetLastError(failure);
        return false;
    }
    // An old file that cannot be taken away, most often because another
    // program holds it, is left alone with that reason: the reply of the
    // replacement does not always say it, and Wine's ReplaceFileW leaves a
    // file of its own beside it.
    DWORD refused = made.existed ? removal_refused(target) : ERROR_SUCCESS;
    bool placed = false;
    if (refused == ERROR_FILE_NOT_FOUND || !made.existed) {
        placed = MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
    } else if (refused == ERROR_SUCCESS) {
        // ReplaceFileW keeps the old file's attributes and permissions.
        placed = ReplaceFileW(rooted(target).c_str(), rooted(temporary).c_str(), nullptr,
                              REPLACEFILE_IGNORE_MERGE_ERRORS | REPLACEFILE_IGNORE_ACL_ERRORS, nullptr, nullptr) != 0;
    }
    if (!placed) {
        DWORD failure = refused;
        if (refused == ERROR_SUCCESS || refused == ERROR_FILE_NOT_FOUND) {
            // Tried and failed: where the old file cannot be taken away now,
            // that is why.
            failure = GetLastError();
            DWORD now = removal_refused(target);
            if (now != ERROR_SUCCESS && now != ERROR_FILE_NOT_FOUND) failure = now;
        }
        DeleteFileW(temporary.c_str());
        SetLastError(failure);
    }
    return placed;
}

void os_abandon_replacement(OsReplacement&, OsHandle handle) {
    DWORD failure = GetLastError();
    CloseHandle(win_handle(handle));
    SetLastError(failure);
}

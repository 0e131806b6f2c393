// The one seam between the text streams and the operating system. Everything
// above it deals in handles, kinds and identities; only the source file that
// implements it for a platform calls the system.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

using OsHandle = std::intptr_t;  // wide enough for a descriptor or a system handle

// What a handle is connected to. Only a regular file has an identity: writing
// to anything else cannot destroy the input. Other files (directories, block
// devices) end at Ctrl-Z as regular ones do.
enum class StreamKind { RegularFile, OtherFile, Pipe, Device };

enum class StandardStream { Input, Output, Error };

// What makes two names the same regular file.
struct FileIdentity {
    std::uint64_t volume = 0;
    std::uint64_t index = 0;
};

// An open handle and what it is connected to.
struct OsStream {
    OsHandle handle = -1;
    StreamKind kind = StreamKind::Device;
    FileIdentity identity;   // of a regular file
    std::uint64_t size = 0;  // of a regular file, when it was described
    // Of a regular file, when it was described: when its bytes last
    // changed, as the system stamps it.
    std::uint64_t modified = 0;
    // A Windows console, a device that takes text in UTF-16: what is
    // written to it is taken as UTF-8 and shown as such.
    bool console = false;
};

// The arguments, from the program's name on, each name in the program's
// one representation of a name (textio/system/name_encoding.h). On Windows they
// are the command line as the C runtime splits it, taken in UTF-16, so that
// a name reaches the program as typed, whatever its script; elsewhere they
// are the bytes as given.
std::vector<std::string> os_arguments(int argc, char** argv);

// A name as a message written to `stream` shows it. On Windows a file or a
// pipe takes the ANSI code page, with ? for a character it cannot hold,
// never a look-alike that names another file; a console, and every stream
// elsewhere, takes the name as it is.
std::string os_shown_name(const OsStream& stream, std::string_view name);

// Whether two identities are one file: the same index on the same volume.
// On Windows a volume the system did not report (0) matches any.
bool same_identity(const FileIdentity& a, const FileIdentity& b);
// Whether both are the same regular file.
inline bool same_file(const OsStream& a, const OsStream& b) {
    return a.kind == StreamKind::RegularFile && b.kind == StreamKind::RegularFile &&
           same_identity(a.identity, b.identity);
}

// Why a call of the seam failed, as a person can act on it: no such file,
// its folder or drive not there, a folder where a file should be, not
// allowed, a file or a disk that is read-only, in use by another program, a
// full disk, a name or a path too long for the system, a name it refuses,
// too many files open, a file too large, no memory left; else a failure of
// the device or the system, with nothing to say. The system tells it at
// once, before any other call: os_failure reads it then.
enum class OsFailure {
    Missing,
    FolderMissing,
    DriveMissing,
    Folder,
    NotAllowed,
    ReadOnlyFile,
    ReadOnlyDisk,
    InUse,
    DiskFull,
    NameTooLong,
    PathTooLong,
    BadName,
    TooManyOpen,
    FileTooBig,
    NoMemory,
    Other,
};
OsFailure os_failure();
// The same after a call that named a file, told apart by what the name
// shows: a file missing from a folder that is there, or the folder not
// there; a name too long, or a path; a folder; a file that may not be
// written in a folder that may.
OsFailure os_failure_at(const char* name);
// The same for a code of the C library's errno, as the system's ring
// reports a failed operation.
OsFailure os_failure_of(int error);

// Whether the program has a console window of its own, which a person
// opened it in by dropping files on it or choosing it in a file manager, and
// which closes as the program ends: on Windows, a console no other program
// shares, read from at the keyboard.
bool os_console_of_its_own();

// A standard handle that the process was started without is opened on the
// null device, so that it reads as empty, swallows output, and no file that
// is opened later takes its place.
void os_prepare_standard_handles();
OsHandle os_standard_handle(StandardStream which);

// Opens an existing file for reading; a directory is refused. On Windows a
// path longer than the system's usual limit opens too.
bool os_open_for_reading(const char* name, OsStream* opened);
// Opens or creates a file for writing without cutting it, so that it can be
// compared with the input before anything is lost.
bool os_open_for_writing(const char* name, OsStream* opened);
bool os_truncate(OsHandle handle);
// Lays out room for about `bytes` of the file from its start, where the
// system can, without changing its size; false where it did not. Whatever
// the reply, writing goes on as it would have.
bool os_reserve(OsHandle handle, std::uint64_t bytes);
// Gives back the room laid out past the file's end.
void os_trim(OsHandle handle);
// Removes a file; false where it cannot.
bool os_remove(const char* name);

// A new file written beside the file of `name` (or beside the file a
// symbolic link of that name names) and put in its place only when it is
// whole, keeping the old file's permissions: a failure, or a run ended half
// way, leaves the old file as it was and nothing beside it.
struct OsReplacement {
    std::string target;     // the file replaced
    std::string temporary;  // where the new one is written, or is given a name
    bool existed = false;   // whether there was a file to replace
    bool named = false;     // whether the new one has a name that must go if it fails
};
enum class Replacing { Started, Failed, IsTheInput };
// Makes the new file, open for writing, unless the file of `name` is the
// very file `input` is, or cannot be replaced; os_failure says why not.
Replacing os_start_replacement(const char* name, const OsStream& input, OsStream* opened, OsReplacement* made);
// Closes the new file and puts it in the place of the old one; false where
// either failed (os_failure says why), and the old file is left as it was.
bool os_finish_replacement(OsReplacement& made, OsHandle handle);
// Closes the new file and removes it; the old one is left as it was.
void os_abandon_replacement(OsReplacement& made, OsHandle handle);
// Goes back to the start of a file, to read it again or to write it anew.
bool os_rewind(OsHandle handle);
// The handle's position in its file, where the next plain read or write
// begins; false where it has none.
bool os_position(OsHandle handle, std::uint64_t* offset);
bool os_set_position(const OsStream& os, std::uint64_t offset);
// Whether a regular file is still as `os` described it when it was opened:
// the same size, and no write since. True where the system cannot tell.
bool os_unchanged(const OsStream& os);
// The code page that programs of this system save text in, of one or two
// bytes a character, where it is not Windows-1252: false for 1252, and on
// systems that have none.
struct CodePage;
bool os_text_code_page(CodePage* page);
bool os_close(OsHandle handle);

OsStream os_describe(OsHandle handle);

// One read from the system: the count of bytes read, 0 at end of input,
// -1 when the read failed. A read that was interrupted, or that found a
// non-blocking handle empty, waits and is made again.
std::ptrdiff_t os_read(OsHandle handle, unsigned char* buffer, std::size_t size);
// Writes all of the bytes, or reports failure; a short count, an
// interruption and a full non-blocking handle are waited out, not failures.
bool os_write(const OsStream& stream, const unsigned char* bytes, std::size_t size);

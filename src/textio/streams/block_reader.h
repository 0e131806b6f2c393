// The one reader of a file's bytes: it owns the handle, the buffers that
// blocks are read into, the read-ahead and the read's failure, and hands out
// one block at a time, laid out so that the sources above it may write just
// before and just after it. Every input stream reads a file through it.
#pragma once

#include "textio/streams/page_buffer.h"
#include "textio/streams/read_ahead.h"
#include "textio/system/os_handles.h"
#include "textio/translation/contract.h"

#include <cstddef>
#include <cstdint>

// Files and pipes are read in large blocks. A device is read in smaller
// ones: what one read returns is what its Ctrl-Z rule cuts.
constexpr std::size_t kReadBlockSize = std::size_t{256} * 1024;
constexpr std::size_t kDeviceReadSize = std::size_t{64} * 1024;

// Room that the holder of a block may write into: a page before it (a CR
// held from the block before, the bytes of a character that it cut), and
// after it what the translation loads past a span's end.
constexpr std::size_t kRoomBeforeBlock = kPageSize;
constexpr std::size_t kRoomAfterBlock = kTranslationReadsPast;

enum class ReadStatus { More, End, Failed };

// What one read gave: `size` bytes at `bytes` (More), or none at the end
// of the input (End) or where the read failed (Failed, and why).
struct ReadBlock {
    unsigned char* bytes;
    std::size_t size;
    ReadStatus status;
    OsFailure failure;
};

// A reader's fields are its operations' alone.
class BlockReader {
public:
    // Opens a named file, or says why not. The file read before must have
    // been closed.
    friend bool open_block_reader(BlockReader& reader, const char* name, OsFailure* why);
    // Reads a handle that is already open, from where its position is.
    friend void attach_block_reader(BlockReader& reader, const OsStream& os);
    friend const OsStream& reader_os(const BlockReader& reader);

    // Whether the file is a regular one larger than a block, not yet read,
    // which read_ahead would read ahead.
    friend bool worth_reading_ahead(const BlockReader& reader);
    // Reads the rest of such a file ahead, `blocks` at once, while what was
    // read is translated, where the system can (textio/streams/read_ahead.h):
    // the same blocks come either way. A lost ring reads on plainly from
    // where the blocks handed out end; it never goes back.
    friend void read_ahead(BlockReader& reader, unsigned blocks);

    // The next block, which stays as it is until the next call.
    friend ReadBlock next_block(BlockReader& reader);
    // From where reading began again, as a reading in another encoding
    // needs; false, and why, where the file cannot be read again.
    friend bool read_again(BlockReader& reader, OsFailure* why);
    // Whether a regular file was written while it was read: its size or its
    // time of writing is not what they were when it was opened.
    friend bool changed_while_read(const BlockReader& reader);

    // Stops reading ahead, leaving the handle where plain reads would have
    // left it, and closes it.
    friend void close_block_reader(BlockReader& reader);

private:
    void reset(const OsStream& os, std::uint64_t start);
    void stop_ahead();
    ReadBlock read_plainly();

    OsStream os_;
    bool open_ = false;
    // Where reading began in the file, and where the next block begins.
    std::uint64_t start_ = 0;
    std::uint64_t position_ = 0;
    bool started_ = false;
    // Whether blocks came from the read-ahead, whose reads leave the
    // handle's position where it was; how many it reads at once.
    bool ahead_ = false;
    unsigned blocks_ahead_ = ReadAhead::kMostBlocks;
    PageBuffer buffer_;
    ReadAhead read_ahead_;
};

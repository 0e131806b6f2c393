// A descriptor that hands a reader exactly the blocks it is given: each is
// one message on a socket that keeps message boundaries, so each read
// returns one block, as a console or a pipe would.
#pragma once

#include "textio/system/os_handles.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A fuzz target's input as blocks: each a length byte (1 to 256 bytes
// follow) and its bytes, the last cut short where the input ends.
std::vector<std::string> split_blocks(const std::uint8_t* data, std::size_t size);

class BlockSource {
public:
    explicit BlockSource(const std::vector<std::string>& blocks);
    ~BlockSource();
    BlockSource(const BlockSource&) = delete;
    BlockSource& operator=(const BlockSource&) = delete;

    // Whether every block was queued; the socket holds a few hundred KiB.
    bool queued() const { return queued_; }
    int reader() const { return reader_; }
    // The reading end, taken for a stream of `kind`: a pipe, or a device
    // whose every read returns one block.
    OsStream as(StreamKind kind) const { return OsStream{reader_, kind, {}, 0}; }
    // The blocks that were not read.
    std::vector<std::string> unread();

private:
    int reader_ = -1;
    int writer_ = -1;
    bool queued_ = false;
};

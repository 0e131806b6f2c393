/*
 * Queues blocks as messages on a local socket pair, for a reader to take one per read, and cuts a
 * fuzz input into such blocks. The constructor sends them all and then shuts the writing side, so
 * that a reader past the last block meets the end; unread drains what the reader left.
 */
#include "block_source.h"

#include <sys/socket.h>
#include <unistd.h>

BlockSource::BlockSource(const std::vector<std::string>& blocks) {
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET, 0, fds) != 0) return;
    reader_ = fds[0];
    writer_ = fds[1];
    queued_ = true;
    for (const std::string& block : blocks) {
        // Nobody reads yet, so a send that waited on a full socket would hang; this one fails and
        // clears queued_.
        ssize_t sent = send(writer_, block.data(), block.size(), MSG_DONTWAIT);
        queued_ = queued_ && sent == static_cast<ssize_t>(block.size());
    }
    shutdown(writer_, SHUT_WR);
}

BlockSource::~BlockSource() {
    if (reader_ != -1) close(reader_);
    if (writer_ != -1) close(writer_);
}

std::vector<std::string> BlockSource::unread() {
    std::vector<std::string> blocks;
    char buffer[65536];
    for (ssize_t got; (got = recv(reader_, buffer, sizeof buffer, MSG_DONTWAIT)) > 0;)
        blocks.emplace_back(buffer, static_cast<std::size_t>(got));
    return blocks;
}

std::vector<std::string> split_blocks(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> blocks;
    std::size_t at = 0;
    while (at < size) {
        // A length byte of 0 stands for one byte and 255 for 256.
        std::size_t length = std::size_t{data[at++]} + 1;
        if (length > size - at) length = size - at;
        // A length byte that ends the input has no bytes to follow, and gives no block.
        if (length == 0) break;
        blocks.emplace_back(reinterpret_cast<const char*>(data + at), length);
        at += length;
    }
    return blocks;
}

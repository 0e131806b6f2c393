// The reader against the reading rules, written out plainly once more
// (reading_rules.h).
//
// Input: one byte that picks the stream kind and how it is read, then blocks,
// each a length byte (1 to 256 bytes follow) and its bytes. Each block is one
// message on a socket that keeps message boundaries, so every read returns
// exactly one block.
#include "reading_rules.h"
#include "textio/text_input.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr unsigned char kCtrlZ = 0x1A;

std::vector<std::string> split_blocks(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> blocks;
    std::size_t at = 0;
    while (at < size) {
        std::size_t length = std::size_t{data[at++]} + 1;
        if (length > size - at) length = size - at;
        if (length == 0) break;
        blocks.emplace_back(reinterpret_cast<const char*>(data + at), length);
        at += length;
    }
    return blocks;
}

std::string read_all(TextInput& in, bool by_char) {
    std::string got;
    if (by_char) {
        for (int c; (c = read_char(in)) != kEndOfInput;) got.push_back(static_cast<char>(c));
    } else {
        const unsigned char* run;
        for (std::size_t size; (size = read_run(in, &run)) > 0;) got.append(reinterpret_cast<const char*>(run), size);
    }
    return got;
}

std::size_t count_unread(int reader) {
    std::size_t count = 0;
    char buffer[512];
    while (recv(reader, buffer, sizeof buffer, MSG_DONTWAIT) > 0) ++count;
    return count;
}

void check(bool holds) {
    if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const StreamKind kinds[] = {StreamKind::DiskFile, StreamKind::Pipe, StreamKind::Device};
    StreamKind kind = kinds[data[0] % 3];
    bool by_char = (data[0] / 3) % 2 == 1;
    std::vector<std::string> blocks = split_blocks(data + 1, size - 1);

    int fds[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET, 0, fds) != 0) return 0;
    bool sent = true;
    for (const std::string& block : blocks)
        sent = sent && send(fds[1], block.data(), block.size(), MSG_DONTWAIT) == static_cast<ssize_t>(block.size());
    shutdown(fds[1], SHUT_WR);
    if (sent) {
        TextInput in;
        attach_text_input(in, fds[0]);
        in.os.kind = kind;
        std::string got = read_all(in, by_char);
        ReadByTheRules expected = read_by_the_rules(blocks, kind);
        check(got.find(static_cast<char>(kCtrlZ)) == std::string::npos);
        check(got == expected.text);
        check(count_unread(fds[0]) == expected.unread_blocks);
        check(!in.read_failed);
    }
    close(fds[0]);
    close(fds[1]);
    return 0;
}

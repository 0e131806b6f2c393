// The reader against the reading rules, written out plainly once more
// (reading_rules.h): one character at a time, and in one pass with each of
// three maps to a document file or to a standard stream.
//
// Input: one byte that picks the stream kind and how it is read, then blocks,
// each a length byte (1 to 256 bytes follow) and its bytes. Each block is one
// message on a socket that keeps message boundaries, so every read returns
// exactly one block.
#include "block_source.h"
#include "reading_rules.h"
#include "test_maps.h"
#include "textio/text_copy.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr unsigned char kCtrlZ = 0x1A;

void check(bool holds) {
    if (!holds) std::abort();
}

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

std::string read_by_char(TextInput& in) {
    std::string got;
    for (int c; (c = read_char(in)) != kEndOfInput;) got.push_back(static_cast<char>(c));
    return got;
}

// What a copy with `map` writes, to a memory file gathered as `gathering`.
std::string copied(TextInput& in, const CharMap& map, Gathering gathering) {
    int fd = memfd_create("scrivlet-fuzz", 0);
    check(fd >= 0);
    TextOutput out;
    attach_text_output(out, fd, gathering);
    copy_mapped(in, out, map);
    flush_text_output(out);
    check(take_write_failure(out) == 0);
    std::string bytes;
    check(lseek(fd, 0, SEEK_SET) == 0);
    char buffer[65536];
    for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) > 0;) bytes.append(buffer, static_cast<std::size_t>(got));
    close(fd);
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const StreamKind kinds[] = {StreamKind::RegularFile, StreamKind::Pipe, StreamKind::Device};
    StreamKind kind = kinds[data[0] % 3];
    // By character; or copied with one of three maps, to a file or a
    // standard stream.
    unsigned way = (data[0] / 3) % 7;
    std::vector<std::string> blocks = split_blocks(data + 1, size - 1);

    BlockSource source(blocks);
    if (!source.queued()) return 0;
    TextInput in;
    attach_text_input(in, source.reader());
    in.os.kind = kind;
    ReadByTheRules expected = read_by_the_rules(blocks, kind);
    if (way == 0) {
        std::string got = read_by_char(in);
        check(got.find(static_cast<char>(kCtrlZ)) == std::string::npos);
        check(got == expected.text);
    } else {
        const CharMap* maps[] = {&kItself, &kOddly, &kTooLong};
        const CharMap& map = *maps[(way - 1) % 3];
        Gathering gathering = way <= 3 ? Gathering::FilePieces : Gathering::StandardBlocks;
        check(copied(in, map, gathering) == mapped_outside(expected.text, map));
    }
    check(source.unread().size() == expected.unread_blocks);
    check(!read_failed(in));
    return 0;
}

// The reader and the copy against the reading rules, written out
// plainly once more (tests/reading_rules.h): the text read span by span, and
// copied with each of two maps to a stream of each mode.
//
// Input: one byte that picks the stream kind and how it is read, then blocks,
// each a length byte (1 to 256 bytes follow) and its bytes. Each block is one
// message on a socket that keeps message boundaries, so every read returns
// exactly one block.
#include "block_source.h"
#include "reading_rules.h"
#include "test_maps.h"
#include "textio/streams/text_copy.h"

#include <sys/mman.h>
#include <unistd.h>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr unsigned char kCtrlZ = 0x1A;

void check(bool holds) {
    if (!holds) std::abort();
}

// What a copy with `map` writes, to a memory file written as `mode` says.
std::string copied(TextInput& in, const CharMap& map, OutputMode mode) {
    int fd = memfd_create("scrivlet-fuzz", 0);
    check(fd >= 0);
    TextOutput out;
    attach_text_output(out, os_describe(fd), mode);
    copy_text(in, out, map, nullptr);
    flush_text_output(out);
    check(!output_failed(out));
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
    // Read span by span; or copied with one of two maps, to a stream of one
    // of three modes.
    unsigned way = (data[0] / 3) % 7;
    std::vector<std::string> blocks = split_blocks(data + 1, size - 1);

    BlockSource source(blocks);
    if (!source.queued()) return 0;
    TextInput in;
    attach_text_input(in, source.as(kind));
    ReadByTheRules expected = read_by_the_rules(blocks, kind);
    if (way == 0) {
        std::string got = read_text(in);
        check(got.find(static_cast<char>(kCtrlZ)) == std::string::npos);
        check(got == expected.text);
    } else {
        const CharMap* maps[] = {&kItself, &kOddly};
        const ReplacementOf replacements[] = {test_maps::as_itself, test_maps::oddly};
        const OutputMode modes[] = {OutputMode::FilePieces, OutputMode::StandardBlocks, OutputMode::Device};
        unsigned pick = way - 1;
        check(copied(in, *maps[pick % 2], modes[pick / 2]) == mapped_outside(expected.text, replacements[pick % 2]));
    }
    check(source.unread().size() == expected.unread_blocks);
    check(!read_failed(in));
    return 0;
}

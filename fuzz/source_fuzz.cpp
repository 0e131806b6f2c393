// A file's bytes through the whole input side, as the program reads it:
// the reader (with the read-ahead, where the system has a ring), the raw
// text's Ctrl-Z rule or the decoding, and the input stream's spans. The
// text must be what the reading rules (tests/reading_rules.h) give, or
// what one call of the decoder makes of the whole file, however the blocks
// are cut and however long the file is.
//
// Input: one byte that picks the stream kind, the reading and how many times
// the rest is repeated (up to 255, so that a file runs past several of the
// reader's blocks), then the pieces, each a length byte (1 to 256 bytes
// follow) and its bytes. A regular file holds the pieces repeated; a pipe or
// a device gets each piece as what one read returns.
#include "block_source.h"
#include "reading_rules.h"
#include "test_maps.h"
#include "textio/charsets/decoder.h"
#include "textio/streams/decoding_source.h"
#include "textio/streams/text_input.h"

#include <sys/mman.h>
#include <unistd.h>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

void check(bool holds) {
    if (!holds) std::abort();
}

// The bytes the decoder chooses the encoding by, as the source reads them:
// the first block of a regular file; from a pipe or a device, a page,
// unless the input ends first or a Ctrl-Z may have ended its text.
std::size_t first_reading(const std::vector<std::string>& pieces, StreamKind kind) {
    if (kind == StreamKind::RegularFile) return pieces[0].size() < kReadBlockSize ? pieces[0].size() : kReadBlockSize;
    std::size_t size = 0;
    for (const std::string& piece : pieces) {
        size += piece.size();
        if (size >= 4096 || piece.find('\x1a') != std::string::npos) break;
    }
    return size;
}

// The whole file decoded in one call, again in the fallback where UTF-8 was
// contradicted, as the drop targets read it.
std::string decoded_whole(const std::string& file, std::size_t first, Reading reading) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(file.data());
    std::vector<unsigned char> out(file.size() * 5 + 2 * kDecodeRoomLeast);
    Decoder decoder;
    start_decoding(decoder, reading, Encoding::Windows1252, nullptr);
    choose_encoding(decoder, bytes, first < file.size() ? first : file.size());
    Decoder::Step step = decode_text(decoder, bytes, file.size(), true, out.data(), out.size());
    if (decoder_state(decoder) == DecoderState::Contradicted) {
        decode_again_in_fallback(decoder);
        step = decode_text(decoder, bytes, file.size(), true, out.data(), out.size());
    }
    return std::string(reinterpret_cast<const char*>(out.data()), step.produced);
}

// What the input stream delivers of the file, read as saved where `reading`
// is given; the decoding read again where UTF-8 was contradicted, which only
// a regular file can be (false for the others).
bool read_through_stream(TextInput& in, const Reading* reading, std::string* text) {
    if (reading == nullptr) {
        *text = read_text(in);
        return true;
    }
    DecodingSource source;
    start_decoding_source(source, input_reader(in), *reading, Encoding::Windows1252, nullptr);
    read_through(in, text_source_of(source));
    *text = read_text(in);
    if (contradicted(source)) {
        OsFailure why = OsFailure::Other;
        bool again = read_again_in_fallback(source, &why);
        check(again == (input_os(in).kind == StreamKind::RegularFile));
        if (!again) return false;
        read_through(in, text_source_of(source));
        *text = read_text(in);
    }
    check(!changed_between_readings(source));
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const StreamKind kinds[] = {StreamKind::RegularFile, StreamKind::Pipe, StreamKind::Device};
    const Reading readings[] = {Reading::AsSaved, Reading::Utf8, Reading::Windows1252};
    StreamKind kind = kinds[data[0] % 3];
    unsigned how = (data[0] / 3) % 4;  // as it is, or one of the three readings
    const Reading* reading = how == 0 ? nullptr : &readings[how - 1];
    std::vector<std::string> pieces = split_blocks(data + 1, size - 1);

    std::string file;
    TextInput in;
    std::unique_ptr<BlockSource> source;
    if (kind == StreamKind::RegularFile) {
        // Repeated by a count the pieces' first byte gives: up to a few
        // blocks of the reader.
        std::size_t repeats = pieces.empty() ? 1 : 1 + static_cast<unsigned char>(pieces[0][0]) % 255;
        std::string once;
        for (const std::string& piece : pieces) once += piece;
        for (std::size_t i = 0; i < repeats; ++i) file += once;
        pieces.assign(1, file);
        int fd = memfd_create("scrivlet-fuzz", 0);
        check(fd >= 0);
        check(write(fd, file.data(), file.size()) == static_cast<ssize_t>(file.size()));
        check(lseek(fd, 0, SEEK_SET) == 0);
        attach_text_input(in, os_describe(fd));
        read_ahead(input_reader(in), ReadAhead::kMostBlocks);
    } else {
        source = std::make_unique<BlockSource>(pieces);
        if (!source->queued()) return 0;
        for (const std::string& piece : pieces) file += piece;
        attach_text_input(in, source->as(kind));
    }
    std::string got;
    if (!read_through_stream(in, reading, &got)) return 0;
    check(!read_failed(in));
    if (reading == nullptr) {
        check(got == read_by_the_rules(pieces, kind).text);
    } else {
        // The decoding ends a text at its first Ctrl-Z, on a device too.
        check(got == decoded_whole(file, first_reading(pieces, kind), *reading));
    }
    if (!source) close_text_input(in);
    return 0;
}

/*
 * Tests the source that decodes a file's bytes while a text stream reads from it: the text it
 * hands on, a second reading in the fallback encoding, and what it tells of a Ctrl-Z. A test reads
 * the text through first and asks the source afterwards, since the answers come from the reading.
 * Files go through the Reading fixture; the pipe test uses a BlockSource, to see which blocks were
 * left.
 */
#include "textio/streams/decoding_source.h"

#include "block_source.h"
#include "temp_files.h"
#include "test_maps.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>
#include <string>
#include <vector>

namespace {

// A named file read as saved through an input stream, as the drop targets
// read it: the text, and the source to ask what it came to.
struct Reading {
    // Declared before name, whose initializer writes the file into it.
    TempDir dir;
    std::string name;
    TextInput in;
    DecodingSource source;

    explicit Reading(const std::string& bytes) : name(dir.write("in.txt", bytes)) {
        EXPECT_TRUE(open_text_input(in, name.c_str()));
        // The leading :: reaches the enumeration, whose name this struct hides.
        start_decoding_source(source, input_reader(in), ::Reading::AsSaved, Encoding::Windows1252, nullptr);
    }
    ~Reading() { close_text_input(in); }

    // Attaches the source to the stream on each call, so that a call after read_again_in_fallback
    // gives the text of the second reading.
    std::string text() {
        read_through(in, text_source_of(source));
        return read_text(in);
    }
};

// The bytes that stand in the decoded text for a character Mac Roman lacks, made from its code and
// its fallback letter.
std::string lacked(char32_t code, unsigned char fallback) {
    unsigned char bytes[kLackedBytes];
    store_lacked(bytes, LackedCharacter{code, fallback});
    return std::string(reinterpret_cast<const char*>(bytes), kLackedBytes);
}

TEST(DecodingSource, HandsTheStreamTheTextDecoded) {
    Reading reading(
        "Ch\xC3\xA8re \xC5\x81\xC3\xB3"
        "d\xC5\xBA\r\nend\r");
    // Mac Roman has the two accented vowels, as 8F and 97, but lacks U+0141 and U+017A; the CR LF
    // and the last CR alone each come out as one LF.
    EXPECT_EQ(reading.text(), "Ch\x8Fre " + lacked(0x141, 'L') +
                                  "\x97"
                                  "d" +
                                  lacked(0x17A, 'z') + "\nend\n");
    EXPECT_FALSE(contradicted(reading.source));
    EXPECT_EQ(source_outcome(reading.source).encoding, Encoding::Utf8);
}

TEST(DecodingSource, ReadsAgainInTheFallbackWhereAByteContradictsUtf8) {
    Reading reading("caf\xC3\xA9 \xE9t\xE9");
    reading.text();
    ASSERT_TRUE(contradicted(reading.source));
    OsFailure why = OsFailure::Other;
    ASSERT_TRUE(read_again_in_fallback(reading.source, &why));
    // In the fallback the bytes C3 A9 are two characters, CC and A9 in Mac Roman, while each E9 is
    // one, 8E.
    EXPECT_EQ(reading.text(), "caf\xCC\xA9 \x8Et\x8E");
    EXPECT_FALSE(changed_between_readings(reading.source));
    const ReadingOutcome& outcome = source_outcome(reading.source);
    EXPECT_EQ(outcome.found, Found::Contradicted);
    // The first E9 comes after three letters, the two bytes of a character and a space, so at
    // offset 6.
    EXPECT_EQ(outcome.contradicted_at, 6u);
    EXPECT_EQ(outcome.encoding, Encoding::Windows1252);
}

// A byte changed anywhere in what the first reading read, or two swapped
// 2 KiB apart, is found when the text is read again.
TEST(DecodingSource, FindsAByteChangedBetweenTheReadings) {
    std::string bytes = "caf\xC3\xA9 ";
    for (int i = 0; bytes.size() < 6000; ++i) bytes += static_cast<char>('a' + i % 26);
    bytes += "\xE9t\xE9 end";
    auto read_changed = [&](auto change) {
        // The change is made between the two readings, through a descriptor of its own on the same
        // file.
        Reading reading(bytes);
        reading.text();
        EXPECT_TRUE(contradicted(reading.source));
        int fd = open(reading.name.c_str(), O_WRONLY);
        change(fd);
        close(fd);
        OsFailure why = OsFailure::Other;
        EXPECT_TRUE(read_again_in_fallback(reading.source, &why));
        reading.text();
        return changed_between_readings(reading.source);
    };
    EXPECT_FALSE(read_changed([](int) {}));
    for (std::size_t at = 0; at < bytes.size(); at += 97) {
        // Flipping one bit makes sure that the byte written differs from the one there.
        char flipped = static_cast<char>(bytes[at] ^ 0x20);
        EXPECT_TRUE(read_changed([&](int fd) { EXPECT_EQ(pwrite(fd, &flipped, 1, static_cast<off_t>(at)), 1); }))
            << "byte " << at;
    }
    EXPECT_TRUE(read_changed([&](int fd) {
        // The letters repeat every 26 bytes, and 2048 is no multiple of 26, so the two differ: 'e'
        // at 10 and 'y' at 2058.
        EXPECT_EQ(pwrite(fd, &bytes[2058], 1, 10), 1);
        EXPECT_EQ(pwrite(fd, &bytes[10], 1, 2058), 1);
    })) << "two bytes 2 KiB apart, swapped";
    EXPECT_TRUE(read_changed([&](int fd) { EXPECT_EQ(ftruncate(fd, 100), 0); })) << "shorter";
}

TEST(DecodingSource, CountsTheBytesAfterTheCtrlZThatEndsTheText) {
    Reading file(
        "before\x1A"
        "after");
    EXPECT_EQ(file.text(), "before");
    AfterText after = after_text(file.source);
    EXPECT_EQ(after.bytes, 5u);
    EXPECT_TRUE(after.counted);
}

// From a pipe or a device, whose text may never end, nothing is read past
// the Ctrl-Z: what was read with it only tells that something follows.
TEST(DecodingSource, ReadsNothingPastTheCtrlZOfAPipe) {
    BlockSource piped(
        {"ab\x1A"
         "cd",
         "efg"});
    TextInput in;
    attach_text_input(in, os_describe(piped.reader()));
    DecodingSource source;
    start_decoding_source(source, input_reader(in), ::Reading::AsSaved, Encoding::Windows1252, nullptr);
    read_through(in, text_source_of(source));
    EXPECT_EQ(read_text(in), "ab");
    AfterText after = after_text(source);
    // Only "cd" came in the same block as the Ctrl-Z, and counted is false because more may
    // follow.
    EXPECT_EQ(after.bytes, 2u);
    EXPECT_FALSE(after.counted);
    EXPECT_EQ(piped.unread(), std::vector<std::string>{"efg"});
}

}  // namespace

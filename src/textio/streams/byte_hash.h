// A hash of the bytes of a reading, which tells two readings of a file
// apart wherever a byte differs: XXH3's 64 bits (Debian's libxxhash-dev,
// used as headers alone, so that every build has it).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

class ByteHash {
public:
    ByteHash();
    ~ByteHash();
    ByteHash(const ByteHash&) = delete;
    ByteHash& operator=(const ByteHash&) = delete;

    friend void start_hash(ByteHash& hash);
    friend void hash_bytes(ByteHash& hash, const unsigned char* bytes, std::size_t size);
    friend std::uint64_t hash_digest(const ByteHash& hash);

private:
    struct State;
    std::unique_ptr<State> state_;
};

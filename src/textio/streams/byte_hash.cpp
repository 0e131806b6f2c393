#include "textio/streams/byte_hash.h"

#define XXH_INLINE_ALL
#include <xxhash.h>

struct ByteHash::State {
    XXH3_state_t xxh3;
};

ByteHash::ByteHash() : state_(new State) { start_hash(*this); }
ByteHash::~ByteHash() = default;

void start_hash(ByteHash& hash) { XXH3_64bits_reset(&hash.state_->xxh3); }

void hash_bytes(ByteHash& hash, const unsigned char* bytes, std::size_t size) {
    XXH3_64bits_update(&hash.state_->xxh3, bytes, size);
}

std::uint64_t hash_digest(const ByteHash& hash) { return XXH3_64bits_digest(&hash.state_->xxh3); }

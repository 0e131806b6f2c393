/*
 * Runs bytes that arrive in pieces through one XXH3 state, so the digest does not depend on where
 * the pieces were split.
 */
#include "textio/streams/byte_hash.h"

#include "textio/translation/vector_width.h"

#define XXH_INLINE_ALL
#include <xxhash.h>

struct ByteHash::State {
    XXH3_state_t xxh3;
};

#if defined(SCRIVLET_WIDE_SCAN)
void hash_bytes_wide(XXH3_state_t* state, const unsigned char* bytes, std::size_t size);
#endif

ByteHash::ByteHash() : state_(new State) { start_hash(*this); }
// Defined here, where State is complete, as unique_ptr needs to delete it.
ByteHash::~ByteHash() = default;

void start_hash(ByteHash& hash) { XXH3_64bits_reset(&hash.state_->xxh3); }

// With the width the whole program runs with (vector_width.h).
void hash_bytes(ByteHash& hash, const unsigned char* bytes, std::size_t size) {
#if defined(SCRIVLET_WIDE_SCAN)
    if (scan_width_in_use() == ScanWidth::Bytes32) {
        hash_bytes_wide(&hash.state_->xxh3, bytes, size);
        return;
    }
#endif
    XXH3_64bits_update(&hash.state_->xxh3, bytes, size);
}

// Taking the digest leaves the state as it was, so more bytes may follow.
std::uint64_t hash_digest(const ByteHash& hash) { return XXH3_64bits_digest(&hash.state_->xxh3); }

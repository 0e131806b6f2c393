/*
 * Keeps a running 64-bit hash, which a reset begins and each block of bytes carries on, however
 * the bytes are divided.
 */
#include "textio/streams/byte_hash.h"

#define XXH_INLINE_ALL
#include <xxhash.h>

struct ByteHash::State {
    XXH3_state_t xxh3;
};

#if defined(SCRIVLET_WIDE_HASH)
void hash_bytes_wide(XXH3_state_t* state, const unsigned char* bytes, std::size_t size);

namespace {

// Where the processor has AVX2, and the system saves its registers, the
// wide hash runs, chosen once.
bool processor_runs_wide_hash() { return __builtin_cpu_supports("avx2"); }

}  // namespace
#endif

ByteHash::ByteHash() : state_(new State) { start_hash(*this); }
// Defined here, where State is complete, as unique_ptr needs to delete it.
ByteHash::~ByteHash() = default;

void start_hash(ByteHash& hash) { XXH3_64bits_reset(&hash.state_->xxh3); }

void hash_bytes(ByteHash& hash, const unsigned char* bytes, std::size_t size) {
#if defined(SCRIVLET_WIDE_HASH)
    static const bool kWide = processor_runs_wide_hash();
    // Either path advances the same state to the same value.
    if (kWide) {
        hash_bytes_wide(&hash.state_->xxh3, bytes, size);
        return;
    }
#endif
    XXH3_64bits_update(&hash.state_->xxh3, bytes, size);
}

// Leaves the state as it was, so more bytes may follow.
std::uint64_t hash_digest(const ByteHash& hash) { return XXH3_64bits_digest(&hash.state_->xxh3); }

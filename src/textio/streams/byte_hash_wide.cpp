// The hash with AVX2, for x86-64 processors that have it: this file alone is
// compiled for those instructions, and runs only where the program runs its
// 32-byte code (textio/translation/vector_width.h). XXH3 gives the same
// value either way.
#define XXH_INLINE_ALL
#include <xxhash.h>

#if !defined(__AVX2__)
#error "byte_hash_wide.cpp is compiled with -mavx2"
#endif

void hash_bytes_wide(XXH3_state_t* state, const unsigned char* bytes, std::size_t size) {
    XXH3_64bits_update(state, bytes, size);
}

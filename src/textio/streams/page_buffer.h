// A buffer that starts a page, where the system copies a block in fastest,
// zeroed when it is made, so that bytes past what was read start known.
#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <new>

constexpr std::size_t kPageSize = 4096;

struct PageBufferDelete {
    void operator()(unsigned char* bytes) const { ::operator delete[](bytes, std::align_val_t{kPageSize}); }
};
using PageBuffer = std::unique_ptr<unsigned char[], PageBufferDelete>;

// A buffer of `size` bytes, or none where the system has no memory for it:
// a stream that cannot have its buffer fails, or does without, never aborts.
inline PageBuffer make_page_buffer(std::size_t size) {
    PageBuffer made(static_cast<unsigned char*>(::operator new[](size, std::align_val_t{kPageSize}, std::nothrow)));
    if (made) std::memset(made.get(), 0, size);
    return made;
}

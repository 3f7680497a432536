// ImageBuffer: the memory an image is read into. A large image gets memory
// aligned to 2 MiB with transparent huge pages asked for, so reading it in
// faults once per 2 MiB instead of once per 4 KiB page.
#ifndef UPDATE_IMAGEBUFFER_H
#define UPDATE_IMAGEBUFFER_H

#include <cstddef>

namespace ImageBuffer {

// Room for size bytes (never null for size 0), or null when memory is short.
unsigned char* allocate(std::size_t size);
// Releases what allocate gave; null is allowed.
void release(unsigned char* buffer);

// Owner of a buffer from allocate, for unique_ptr.
struct Releaser {
    void operator()(unsigned char* buffer) const { release(buffer); }
};

}  // namespace ImageBuffer

#endif

// ImageBuffer: the memory an image is read into. The block of a large image
// is kept for the next image that fits, since records are flashed one after
// another and first touches of fresh memory cost more than the read itself.
#ifndef UPDATE_IMAGEBUFFER_H
#define UPDATE_IMAGEBUFFER_H

#include <cstddef>

namespace ImageBuffer {

// Room for size bytes (never null for size 0), or null when memory is short.
unsigned char* allocate(std::size_t size);
// Takes back what allocate gave; null is allowed.
void release(unsigned char* buffer);

// Owner of a buffer from allocate, for unique_ptr.
struct Releaser {
    void operator()(unsigned char* buffer) const { release(buffer); }
};

}  // namespace ImageBuffer

#endif

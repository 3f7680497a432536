// ImageBuffer: huge-page friendly memory for image files.
#include "ImageBuffer.h"

#include <sys/mman.h>

#include <cstdlib>

namespace {

const std::size_t kHugePage = std::size_t(2) << 20;

}  // namespace

unsigned char* ImageBuffer::allocate(std::size_t size)
{
    if (size < kHugePage) {
        return static_cast<unsigned char*>(std::malloc(size != 0 ? size : 1));
    }
    if (size > static_cast<std::size_t>(-1) - kHugePage) {
        return nullptr;
    }
    const std::size_t rounded = (size + kHugePage - 1) & ~(kHugePage - 1);
    void* memory = std::aligned_alloc(kHugePage, rounded);
    if (memory != nullptr) {
        // Only advice: without huge pages the buffer works the same.
        madvise(memory, rounded, MADV_HUGEPAGE);
    }
    return static_cast<unsigned char*>(memory);
}

void ImageBuffer::release(unsigned char* buffer)
{
    std::free(buffer);
}

// ImageBuffer: image memory with one large block kept for reuse. At most one
// block is kept, and it is dropped before a larger one is allocated, so the
// peak stays one image.
#include "ImageBuffer.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

// Smaller blocks come from the heap's own free lists anyway.
const std::size_t kKeptFrom = std::size_t(1) << 20;

struct SBlock {
    unsigned char* memory;
    std::size_t capacity;
};

// The large blocks handed out and the one kept; the kept one goes when the
// plug-in is unloaded.
struct SBlocks {
    std::vector<SBlock> lent;
    SBlock kept{nullptr, 0};
    ~SBlocks() { std::free(kept.memory); }
};

SBlocks& blocks()
{
    static SBlocks s_blocks;
    return s_blocks;
}

void dropKept(SBlocks& b)
{
    std::free(b.kept.memory);
    b.kept = SBlock{nullptr, 0};
}

}  // namespace

unsigned char* ImageBuffer::allocate(std::size_t size)
{
    if (size < kKeptFrom) {
        return static_cast<unsigned char*>(std::malloc(size != 0 ? size : 1));
    }
    SBlocks& b = blocks();
    SBlock block = b.kept;
    if (block.memory != nullptr && block.capacity >= size) {
        b.kept = SBlock{nullptr, 0};
    } else {
        dropKept(b);
        block = SBlock{static_cast<unsigned char*>(std::malloc(size)), size};
        if (block.memory == nullptr) {
            return nullptr;
        }
    }
    b.lent.push_back(block);
    return block.memory;
}

void ImageBuffer::release(unsigned char* buffer)
{
    SBlocks& b = blocks();
    auto it = std::find_if(b.lent.begin(), b.lent.end(), [buffer](const SBlock& block) {
        return block.memory == buffer;
    });
    if (buffer == nullptr || it == b.lent.end()) {
        std::free(buffer);
        return;
    }
    SBlock block = *it;
    b.lent.erase(it);
    if (block.capacity > b.kept.capacity) {
        dropKept(b);
        b.kept = block;
    } else {
        std::free(block.memory);
    }
}

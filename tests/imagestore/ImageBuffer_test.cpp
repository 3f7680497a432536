// Image memory: a large block is kept for the next image that fits, and never
// kept beside a newer, larger one, so records flashed one after another hold
// one image's memory at a time.
#include <gtest/gtest.h>

#include <cstring>

#include "ImageBuffer.h"

namespace {

const std::size_t MiB = std::size_t(1) << 20;

TEST(ImageBuffer, LargeBlockIsReusedForAnImageThatFits)
{
    unsigned char* first = ImageBuffer::allocate(8 * MiB);
    ASSERT_NE(first, nullptr);
    std::memset(first, 0xA5, 8 * MiB);
    ImageBuffer::release(first);

    unsigned char* smaller = ImageBuffer::allocate(6 * MiB);
    EXPECT_EQ(smaller, first);
    // While it is lent, a second image gets a block of its own.
    unsigned char* second = ImageBuffer::allocate(6 * MiB);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, smaller);
    ImageBuffer::release(second);
    ImageBuffer::release(smaller);

    // The larger of the two was kept: it serves 8 MiB again.
    unsigned char* again = ImageBuffer::allocate(8 * MiB);
    EXPECT_EQ(again, first);
    ImageBuffer::release(again);
}

TEST(ImageBuffer, LargerImageReplacesTheKeptBlock)
{
    unsigned char* small = ImageBuffer::allocate(2 * MiB);
    ASSERT_NE(small, nullptr);
    ImageBuffer::release(small);
    // The kept 2 MiB block does not fit: it is dropped, not kept beside this one.
    unsigned char* large = ImageBuffer::allocate(16 * MiB);
    ASSERT_NE(large, nullptr);
    std::memset(large, 0x5A, 16 * MiB);
    ImageBuffer::release(large);
    unsigned char* next = ImageBuffer::allocate(2 * MiB);
    EXPECT_EQ(next, large);
    ImageBuffer::release(next);
}

TEST(ImageBuffer, EmptyAndSmallImagesGetMemoryOfTheirOwn)
{
    unsigned char* empty = ImageBuffer::allocate(0);
    EXPECT_NE(empty, nullptr);
    unsigned char* small = ImageBuffer::allocate(100);
    ASSERT_NE(small, nullptr);
    EXPECT_NE(small, empty);
    ImageBuffer::release(small);
    ImageBuffer::release(empty);
    ImageBuffer::release(nullptr);
}

}  // namespace

/*
 * Checks that streams and blocks made from a caller's buffer own their bytes. The tests build both
 * from the same pointer and count, then look at the contents, at the null result for refused input
 * and at the addresses of the data. Comparing addresses separates a real copy from a second handle
 * to the same stream.
 */
#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "picture/MemoryStream.h"

namespace korvel {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Copy(std::span<const std::uint8_t> bytes) {
    return Bytes(bytes.begin(), bytes.end());
}

TEST(MemoryStream, KeepsItsOwnCopyAfterTheCallersBufferIsGone) {
    const Bytes original = {'B', 'M', 0, 1, 2, 0xFF};
    auto buffer = std::make_unique<std::uint8_t[]>(original.size());
    std::copy(original.begin(), original.end(), buffer.get());

    const MemoryStreamPtr stream =
        MakeMemoryStream(buffer.get(), static_cast<std::uint32_t>(original.size()));
    const MemoryBlock block = MakeMemoryBlock(buffer.get(), static_cast<std::uint32_t>(original.size()));
    // Overwriting comes first so that a kept pointer would show 0xAA instead of the original
    // bytes, even if the freed memory stayed readable.
    std::fill_n(buffer.get(), original.size(), 0xAA);
    buffer.reset(); // the sanitizer build catches any read of the freed buffer

    ASSERT_TRUE(stream);
    ASSERT_TRUE(block);
    EXPECT_EQ(Copy(stream->bytes()), original);
    EXPECT_EQ(*block, original);
}

TEST(MemoryStream, EmptyAndNullData) {
    const std::uint8_t byte = 7;
    struct Case {
        const std::uint8_t* data;
        std::uint32_t count;
        bool made;
    };
    const Case cases[] = {
        {nullptr, 0, true},  // an empty block
        {&byte, 0, true},    // a buffer, but nothing taken from it
        {nullptr, 5, false}, // bytes from nowhere are refused, not read
    };
    for (const auto& c : cases) {
        const MemoryStreamPtr stream = MakeMemoryStream(c.data, c.count);
        const MemoryBlock block = MakeMemoryBlock(c.data, c.count);
        // Null means refused, which differs from a stream that exists and holds no bytes, so
        // callers can tell the two apart.
        ASSERT_EQ(stream != nullptr, c.made) << c.count;
        ASSERT_EQ(block != nullptr, c.made) << c.count;
        if (c.made) {
            EXPECT_TRUE(stream->bytes().empty());
            EXPECT_TRUE(block->empty());
        }
    }
}

TEST(MemoryStream, CopiesAreIndependentOfEachOther) {
    const Bytes bytes = {1, 2, 3};
    const MemoryStreamPtr first = MakeMemoryStream(bytes.data(), 3);
    const MemoryStreamPtr second = MakeMemoryStream(bytes.data(), 3);
    ASSERT_TRUE(first && second);
    // Equal contents would prove nothing here; only different addresses show that two calls made
    // two copies.
    EXPECT_NE(first->bytes().data(), second->bytes().data());
    EXPECT_NE(first->bytes().data(), bytes.data());
    // Copying the pointer copies no bytes: both handles reach the same data.
    const MemoryStreamPtr shared = first;
    EXPECT_EQ(shared->bytes().data(), first->bytes().data());
}

} // namespace
} // namespace korvel

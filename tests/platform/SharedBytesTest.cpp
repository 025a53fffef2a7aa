#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "platform/SharedBytes.h"

namespace korvel {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A reader that keeps the block sees the bytes it was given, whatever the owner does next; the
// bytes are taken over and shared, never copied.
TEST(SharedBytes, ReadersKeepTheirBlockWhileTheOwnerReplacesIts) {
    Bytes bytes = {'G', 'I', 'F'};
    const std::uint8_t* storage = bytes.data();
    SharedBytes owner;
    EXPECT_TRUE(owner.empty());
    ASSERT_TRUE(owner.Shared());
    owner = std::move(bytes);
    EXPECT_EQ(owner.data(), storage); // taken over
    const SharedBytes::Block reader = owner.Shared();
    const SharedBytes copy = owner;
    EXPECT_EQ(copy.data(), storage); // shared
    EXPECT_EQ(copy, owner);

    owner.assign(4, 7);
    EXPECT_EQ(owner, (Bytes{7, 7, 7, 7}));
    EXPECT_EQ(*reader, (Bytes{'G', 'I', 'F'}));
    EXPECT_EQ(copy, (Bytes{'G', 'I', 'F'}));
    owner = Bytes{};
    EXPECT_TRUE(owner.empty());
    EXPECT_EQ(static_cast<const Bytes&>(copy).size(), 3u);
}

} // namespace
} // namespace korvel

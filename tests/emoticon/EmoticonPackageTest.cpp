#include <gtest/gtest.h>

#include "emoticon/EmoticonPackage.h"

namespace korvel {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(EmoticonPackage, LaysOutTextLengthTextImageLengthAndImage) {
    Bytes image(1334, 0);
    image[0] = 'B';
    image[1] = 'M';
    const auto bytes = SerializeEmoticonPackage({"A", image});
    ASSERT_TRUE(bytes);
    ASSERT_EQ(bytes->size(), 1340u);
    EXPECT_EQ(Bytes(bytes->begin(), bytes->begin() + 8),
              (Bytes{0x01, 'A', 0x00, 0x00, 0x05, 0x36, 'B', 'M'}));
    const auto longest = SerializeEmoticonPackage({std::string(255, 'x'), image});
    ASSERT_TRUE(longest);
    EXPECT_EQ((*longest)[0], 0xFF);
    EXPECT_EQ(longest->size(), 255u + 5 + 1334);
    EXPECT_FALSE(SerializeEmoticonPackage({std::string(256, 'x'), image}));
    EXPECT_FALSE(SerializeEmoticonPackage({"", image}));
}

TEST(EmoticonPackage, ReadsBackAndRefusesLengthsPastTheEnd) {
    const auto bytes = *SerializeEmoticonPackage({"Hi \xE9", Bytes(20, 9)});
    const auto parsed = ParseEmoticonPackage(bytes);
    ASSERT_TRUE(parsed.package) << parsed.error;
    EXPECT_EQ(parsed.package->text, "Hi \xE9");
    EXPECT_EQ(parsed.package->image, Bytes(20, 9));
    for (std::size_t cut : {0u, 3u, 6u, 10u, 28u}) {
        const Bytes shorter(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut));
        EXPECT_FALSE(ParseEmoticonPackage(shorter).package) << cut;
    }
    EXPECT_EQ(ParseEmoticonPackage(Bytes(bytes.begin(), bytes.begin() + 10)).error,
              "the image at offset 9 claims 20 bytes, but only 1 are left in the file");
}

} // namespace
} // namespace korvel

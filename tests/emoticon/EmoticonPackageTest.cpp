#include <gtest/gtest.h>

#include "emoticon/EmoticonPackage.h"
#include "platform/ByteSource.h"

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

// A source that serves zeros after a given head and counts what is read and skipped.
class CountingSource final : public ByteSource {
public:
    CountingSource(Bytes head, std::uint64_t size) : m_head(std::move(head)), m_nSize(size) {}
    std::uint64_t left() const override { return m_nSize - m_nOffset; }
    IoStatus Read(std::span<std::uint8_t> out) override {
        for (auto& byte : out) {
            byte = m_nOffset < m_head.size() ? m_head[m_nOffset] : 0;
            ++m_nOffset;
        }
        m_nRead += out.size();
        return IoStatus::Ok();
    }
    IoStatus Skip(std::uint64_t count) override {
        m_nOffset += count;
        return IoStatus::Ok();
    }
    std::uint64_t read() const { return m_nRead; }

private:
    Bytes m_head;
    std::uint64_t m_nSize;
    std::uint64_t m_nOffset = 0;
    std::uint64_t m_nRead = 0;
};

// The reader over a source reads the text and the image and nothing after them, and refuses a
// length past the end before it allocates anything for it.
TEST(EmoticonPackage, ReadsOnlyTheTextAndTheImageFromASource) {
    const Bytes bytes = *SerializeEmoticonPackage({"Hi", Bytes(20, 9)});
    CountingSource large(bytes, std::uint64_t{3} << 30);
    const auto parsed = ParseEmoticonPackage(large);
    ASSERT_TRUE(parsed.package) << parsed.error;
    EXPECT_EQ(parsed.package->image, Bytes(20, 9));
    EXPECT_EQ(large.read(), bytes.size());

    CountingSource claims({0x01, 'A', 0xFF, 0xFF, 0xFF, 0xF0}, 100);
    EXPECT_EQ(ParseEmoticonPackage(claims).error,
              "the image at offset 6 claims 4294967280 bytes, but only 94 are left in the file");
    EXPECT_EQ(claims.read(), 6u);
}

} // namespace
} // namespace korvel

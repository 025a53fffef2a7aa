/*
 * Pins down the emoticon package layout and how its reader, summary and writer treat bad lengths.
 * A package is one length byte, the text, a four-byte big-endian image length and the image.
 * SerializeEmoticonPackage builds it and ParseEmoticonPackage takes it apart, naming the field,
 * offset and byte counts when a length reaches past the end. The full file read and the writer
 * refuse an image above a size limit, while the summary reports the claimed size without reading
 * the image. CheckEmoticonLayout judges sizes alone.
 */
#include <optional>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "emoticon/EmoticonPackage.h"
#include "support/TempDir.h"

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
    // The image length is big-endian: 1334 is 5 * 256 + 54, hence 00 00 05 36. The image follows
    // it directly, without padding.
    EXPECT_EQ(Bytes(bytes->begin(), bytes->begin() + 8),
              (Bytes{0x01, 'A', 0x00, 0x00, 0x05, 0x36, 'B', 'M'}));
    const auto longest = SerializeEmoticonPackage({std::string(255, 'x'), image});
    ASSERT_TRUE(longest);
    EXPECT_EQ((*longest)[0], 0xFF);
    EXPECT_EQ(longest->size(), 255u + 5 + 1334);
    // 256 does not fit the length byte, where it would wrap to 0. An empty text is refused as
    // well, although a length of 0 could be written.
    EXPECT_FALSE(SerializeEmoticonPackage({std::string(256, 'x'), image}));
    EXPECT_FALSE(SerializeEmoticonPackage({"", image}));
}

TEST(EmoticonPackage, ReadsBackAndRefusesLengthsPastTheEnd) {
    const auto bytes = *SerializeEmoticonPackage({"Hi \xE9", Bytes(20, 9)});
    const auto parsed = ParseEmoticonPackage(bytes);
    ASSERT_TRUE(parsed.ok()) << parsed.failure().Describe();
    EXPECT_EQ(parsed->package.text, "Hi \xE9");
    EXPECT_EQ(parsed->package.image, Bytes(20, 9));
    // The package is 1 + 4 + 4 + 20 = 29 bytes. The cuts leave nothing, part of the text, part of
    // the image length, one image byte, and all but the last image byte.
    for (std::size_t cut : {0u, 3u, 6u, 10u, 28u}) {
        const Bytes shorter(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut));
        EXPECT_FALSE(ParseEmoticonPackage(shorter).ok()) << cut;
    }
    EXPECT_EQ(ParseEmoticonPackage(Bytes(bytes.begin(), bytes.begin() + 10)).failure().Describe(),
              "the image at offset 9 claims 20 bytes, but only 1 byte is left in the file");
}

// An image above its limit is refused before it is allocated; the summary passes over it, so
// inspecting a sparse 100 GB file claiming 4 GiB costs nothing.
TEST(EmoticonPackage, ImagesAboveTheLimitAreRefusedAndTheSummaryPassesOverThem) {
    const auto bytes = *SerializeEmoticonPackage({"Hi", Bytes(20, 9)});
    // The first limit is the one for the image: 20 bytes pass at 20 and fail at 19. The second
    // limit of 1 plays no part, or this parse would fail.
    EXPECT_TRUE(ParseEmoticonPackage(bytes, {20, 1}).ok());
    const auto refused = ParseEmoticonPackage(bytes, {19, 1});
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.failure().fault, PackageFault::TooLarge);
    EXPECT_EQ(refused.failure().field, PackageField::Image);

    test::TempDir dir;
    const auto path = dir / "sparse.zrk";
    test::WriteBytes(path, {2, 'H', 'i', 0xFF, 0xFF, 0xFF, 0xFF});
    // Extending the file to 100 GiB leaves a hole, so the 4 GiB - 1 bytes claimed by the image are
    // really there. Only the limit can refuse it, not a length past the end.
    ASSERT_EQ(::truncate(path.c_str(), off_t(100) << 30), 0);
    const auto summary = SummarizeEmoticonPackageFile(path);
    ASSERT_TRUE(summary.ok()) << summary.failure().Describe();
    EXPECT_EQ(summary->package.text, "Hi");
    EXPECT_EQ(summary->imageSize, 0xFFFFFFFFu);
    const auto whole = ReadEmoticonPackageFile(path);
    ASSERT_FALSE(whole.ok());
    // The failure of a file read wraps the layout failure, which layout() gives access to.
    EXPECT_EQ(whole.failure().layout().fault, PackageFault::TooLarge);

    // The writer refuses what the reader would: nothing is written.
    const auto refusedWrite = WriteEmoticonPackageFile(dir / "big.zrk", {"Hi", Bytes(20, 9)}, {}, {19, 1});
    EXPECT_EQ(refusedWrite.failure().reason(),
              "the image is 20 bytes, more than the 19 bytes a package may hold there");
    EXPECT_FALSE(std::filesystem::exists(dir / "big.zrk"));
    EXPECT_TRUE(WriteEmoticonPackageFile(dir / "big.zrk", {"Hi", Bytes(20, 9)}, {}, {20, 1}));
}

// The reader names the field in the gesture reader's words, with the counts right for one byte.
TEST(EmoticonPackage, SaysWhichFieldDoesNotFitAndHowManyBytesAreLeft) {
    // Offset is where the faulty field starts, needed is what it takes from there and left is what
    // the file still has. A length field "needs" its own 4 bytes, whereas a text or image "claims"
    // the count its length field gave.
    const struct {
        Bytes bytes;
        PackageField field;
        std::uint64_t offset, needed, left;
        const char* text;
    } cases[] = {
        {{}, PackageField::EmoteTextLength, 0, 1, 0, "the file is empty"},
        {{5, 'a'},
         PackageField::EmoteText,
         1,
         5,
         1,
         "the emote text at offset 1 claims 5 bytes, but only 1 byte is left in the file"},
        {{2, 'h', 'i', 0, 0, 5},
         PackageField::ImageLength,
         3,
         4,
         3,
         "the image length field at offset 3 needs 4 bytes, but only 3 bytes are left in the file"},
        {{1, 'A', 0, 0, 0, 1},
         PackageField::Image,
         6,
         1,
         0,
         "the image at offset 6 claims 1 byte, but only 0 bytes are left in the file"},
        {{1, 'A', 0xFF, 0xFF, 0xFF, 0xFF, 'B', 'M'},
         PackageField::Image,
         6,
         0xFFFFFFFF,
         2,
         "the image at offset 6 claims 4294967295 bytes, but only 2 bytes are left in the file"},
    };
    for (const auto& c : cases) {
        const auto parsed = ParseEmoticonPackage(c.bytes);
        EXPECT_FALSE(parsed.ok()) << c.text;
        EXPECT_EQ(parsed.failure().field, c.field) << c.text;
        EXPECT_EQ(parsed.failure().offset, c.offset) << c.text;
        EXPECT_EQ(parsed.failure().needed, c.needed) << c.text;
        EXPECT_EQ(parsed.failure().left, c.left) << c.text;
        EXPECT_EQ(parsed.failure().Describe(), c.text);
    }
}

// Each reason names what is wrong; an image too large for its 32-bit length field is not a text
// problem. Sizes only: no 4 GiB image is needed to ask.
TEST(EmoticonPackage, LayoutProblemsNameTheFaultyPart) {
    // The pairs sit on both sides of each bound: 255 and 256 for the one-byte text length,
    // 0xFFFFFFFF and 0x100000000 for the 32-bit image length. An image of 0 bytes is no problem
    // for the layout.
    const struct {
        std::size_t text, image;
        std::optional<std::string> problem;
    } cases[] = {
        {1, 1334, std::nullopt},
        {255, 0, std::nullopt},
        {1, 0xFFFFFFFFull, std::nullopt},
        {0, 1334, "the emote text is empty"},
        {256, 1334, "the emote text is longer than 255 bytes"},
        {1, 0x100000000ull, "the image is 4 GiB or larger"},
        {255, 0x100000000ull, "the image is 4 GiB or larger"},
    };
    for (const auto& c : cases) {
        // Success is turned into an empty optional, so that accepted and refused sizes go through
        // the same comparison.
        const auto layout = CheckEmoticonLayout(c.text, c.image);
        EXPECT_EQ(layout ? std::nullopt : std::optional(layout.failure()), c.problem)
            << c.text << " + " << c.image;
    }
}

} // namespace
} // namespace korvel

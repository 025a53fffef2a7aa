/*
 * Pins down the byte layout of a gesture package from the writer's and the reader's side. The
 * layout is a length-prefixed identifier, then button, animation and sound, each behind a
 * four-byte big-endian length, then a tag line behind a two-byte one. Writer tests compare the
 * serialized bytes with hand-counted positions. Reader tests mostly lay out their input with
 * PackageBuilder, which can also produce cut or false lengths that the writer would not.
 * Identifier text and the file extension check are covered as well.
 */
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gesture/GesturePackage.h"
#include "package/SpanByteSource.h"

namespace korvel {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Builds package bytes field by field, so a test can lay out exactly the file it needs.
class PackageBuilder {
public:
    // Returns the builder itself, as the other adding methods do, so a package reads as one chain
    // in file order.
    PackageBuilder& Byte(std::uint8_t b) {
        m_bytes.push_back(b);
        return *this;
    }
    PackageBuilder& Be32(std::uint32_t v) {
        // Shifts of 24, 16, 8 and 0 put the highest byte first: 1334 becomes 00 00 05 36.
        for (int s = 24; s >= 0; s -= 8) {
            Byte(static_cast<std::uint8_t>(v >> s));
        }
        return *this;
    }
    PackageBuilder& Be16(std::uint16_t v) { return Byte(static_cast<std::uint8_t>(v >> 8)).Byte(v & 0xFF); }
    PackageBuilder& Raw(const std::string& s) {
        m_bytes.insert(m_bytes.end(), s.begin(), s.end());
        return *this;
    }
    // Writes a true length and its bytes. For a length that lies, tests call Be32 and Raw
    // separately.
    PackageBuilder& Block(const std::string& s) { return Be32(static_cast<std::uint32_t>(s.size())).Raw(s); }
    // The length goes into a single byte, so it must not exceed 255; a larger one would be cut and
    // no longer match the bytes that follow.
    PackageBuilder& Identifier(std::size_t length) {
        return Byte(static_cast<std::uint8_t>(length)).Raw(std::string(length, 'x'));
    }
    // The three blocks take 6 + 10 + 8 = 24 bytes. Behind a 38-character identifier field of 39
    // bytes, the tag line length therefore starts at offset 63.
    PackageBuilder& Parts() { return Block("BM").Block("GIF89a").Block("RIFF"); }
    // Returns a copy, so the bytes outlive the temporary builder at the end of a chain.
    Bytes bytes() const { return m_bytes; }

private:
    Bytes m_bytes;
};

Guid MakeGuid(std::uint32_t d1, std::uint16_t d2, std::uint16_t d3, std::array<std::uint8_t, 8> d4) {
    return Guid{d1, d2, d3, d4};
}

TEST(GuidText, FormatsEachFieldWithoutPadding) {
    EXPECT_EQ(FormatIdentifierText(Guid{}), "{0-0-0-00-000000}");
    // Leading zeros are dropped in each number: 0A1B2C3D gives A1B2C3D and 0004 gives 4. The last
    // eight values are written one by one, so 07 to 0C give 789ABC, one digit each.
    EXPECT_EQ(FormatIdentifierText(
                  MakeGuid(0x0A1B2C3D, 0x0004, 0x4E5F, {0x8A, 0x6B, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C})),
              "{A1B2C3D-4-4E5F-8A6B-789ABC}");
    // With no leading zeros to drop, the text reaches its full 38 characters, which is the width
    // of the identifier field in a package.
    EXPECT_EQ(FormatIdentifierText(
                  MakeGuid(0x9A1B2C3D, 0x12AB, 0x4E5F, {0x8A, 0x6B, 0x17, 0x18, 0x19, 0x1A, 0x1B, 0x1C})),
              "{9A1B2C3D-12AB-4E5F-8A6B-1718191A1B1C}");
}

TEST(GesturePackageWriter, WritesTheIdentifierFieldByteForByte) {
    struct Case {
        Guid guid;
        std::string text;
    };
    const Case cases[] = {
        {Guid{}, "{0-0-0-00-000000}"},
        {MakeGuid(0x0A1B2C3D, 0x0004, 0x4E5F, {0x8A, 0x6B, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C}),
         "{A1B2C3D-4-4E5F-8A6B-789ABC}"},
        {MakeGuid(0x9A1B2C3D, 0x12AB, 0x4E5F, {0x8A, 0x6B, 0x17, 0x18, 0x19, 0x1A, 0x1B, 0x1C}),
         "{9A1B2C3D-12AB-4E5F-8A6B-1718191A1B1C}"},
    };
    for (const auto& c : cases) {
        const auto bytes = SerializeGesturePackage(GesturePackage{}, c.guid);
        ASSERT_TRUE(bytes);
        ASSERT_GE(bytes->size(), 39u);
        EXPECT_EQ((*bytes)[0], 38);
        Bytes expected(c.text.begin(), c.text.end());
        // A shorter text is filled up with zero bytes: "{0-0-0-00-000000}" has 17 characters, so
        // 21 zeros follow. The length byte says 38 either way.
        expected.resize(38, 0);
        EXPECT_EQ(Bytes(bytes->begin() + 1, bytes->begin() + 39), expected) << c.text;
    }
}

TEST(GesturePackageWriter, LaysOutBigEndianLengthsAndEndsAfterTheTagLine) {
    GesturePackage package;
    package.button = Bytes(0x0102, 0xB1);
    package.animation = {'G', 'I', 'F'};
    package.sound = {};
    package.tagLine = "Hi!";
    const auto bytes = SerializeGesturePackage(package, Guid{});
    ASSERT_TRUE(bytes);
    const Bytes& b = *bytes;
    // In file order: identifier length and field, button length and 258 bytes, animation length
    // and 3, sound length and none, tag line length and 3. That makes 317 bytes, with nothing
    // after the tag line.
    ASSERT_EQ(b.size(), 1 + 38 + 4 + 0x102 + 4 + 3 + 4 + 0 + 2 + 3);
    // 0x0102 has two different nonzero bytes, so a length written in the wrong byte order would
    // show here.
    EXPECT_EQ(Bytes(b.begin() + 39, b.begin() + 43), (Bytes{0, 0, 1, 2}));
    const std::size_t a = 43 + 0x102;
    EXPECT_EQ(Bytes(b.begin() + a, b.begin() + a + 7), (Bytes{0, 0, 0, 3, 'G', 'I', 'F'}));
    // An empty sound still gets its length field; without it the reader would take the tag line
    // for the sound.
    EXPECT_EQ(Bytes(b.begin() + a + 7, b.begin() + a + 11), (Bytes{0, 0, 0, 0}));
    EXPECT_EQ(Bytes(b.end() - 5, b.end()), (Bytes{0, 3, 'H', 'i', '!'}));
    // What a byte budget counts is what the writer writes.
    EXPECT_EQ(GesturePackageBytes({package.button.size(), package.animation.size(), package.sound.size()},
                                  package.tagLine.size()),
              b.size());
}

TEST(GesturePackageWriter, RefusesATagLineItsLengthFieldCannotHold) {
    GesturePackage package;
    package.tagLine = std::string(kMaxTagLineBytes, 'a');
    // The limit itself is accepted, and one byte more is refused rather than written with a length
    // that does not match.
    EXPECT_TRUE(SerializeGesturePackage(package, Guid{}));
    package.tagLine.push_back('a');
    EXPECT_FALSE(SerializeGesturePackage(package, Guid{}));
}

TEST(GesturePackageReader, ReadsWhatTheWriterWrote) {
    GesturePackage package;
    package.button = {'B', 'M', 0, 1};
    package.animation = {'G', 'I', 'F', '8', '9', 'a'};
    package.sound = {'R', 'I', 'F', 'F', 0xFF};
    package.tagLine = "caf\xE9 \x81\x8D\x8F\x90\x9D"; // every byte survives, defined or not
    const auto parsed = ParseGesturePackage(*SerializeGesturePackage(package, Guid{}));
    ASSERT_TRUE(parsed.ok()) << parsed.failure().Describe();
    EXPECT_EQ(parsed->package.button, package.button);
    EXPECT_EQ(parsed->package.animation, package.animation);
    EXPECT_EQ(parsed->package.sound, package.sound);
    EXPECT_EQ(parsed->package.tagLine, package.tagLine);
    // The field is 38 bytes wide, but the identifier comes back without the zero bytes that fill
    // it up.
    EXPECT_EQ(parsed->identifier, "{0-0-0-00-000000}");
}

// A block above its limit is refused before it is allocated; one at its limit is read.
TEST(GesturePackageReader, RefusesBlocksAboveTheirLimits) {
    GesturePackage package;
    package.button = Bytes(10, 'B');
    package.animation = Bytes(20, 'G');
    package.sound = Bytes(20, 'R');
    const Bytes bytes = *SerializeGesturePackage(package, Guid{});
    // The limits are for the button and then for the animation and sound. At {10, 19} both media
    // blocks are one byte too large, and the animation is named because it comes first.
    const struct {
        PackageLimits limits;
        std::optional<PackageField> refused;
    } cases[] = {
        {{10, 20}, std::nullopt},
        {{9, 20}, PackageField::Button},
        {{10, 19}, PackageField::Animation},
    };
    for (const auto& c : cases) {
        const auto parsed = ParseGesturePackage(bytes, c.limits);
        if (!c.refused) {
            EXPECT_TRUE(parsed.ok()) << parsed.failure().Describe();
            continue;
        }
        ASSERT_FALSE(parsed.ok());
        EXPECT_EQ(parsed.failure().fault, PackageFault::TooLarge);
        EXPECT_EQ(parsed.failure().field, *c.refused);
    }
    // The summary reads no block, so no limit applies; it still knows every block's size.
    SpanByteSource source(bytes);
    const auto summary = SummarizeGesturePackage(source);
    ASSERT_TRUE(summary.ok());
    // The blocks stay empty in a summary; their sizes are in summary->sizes.
    EXPECT_TRUE(summary->package.button.empty());
    EXPECT_EQ(summary->sizes.button, 10u);
    EXPECT_EQ(summary->sizes.animation, 20u);
    EXPECT_EQ(summary->sizes.sound, 20u);
}

TEST(GesturePackageReader, SkipsIdentifierFieldsOfAnyLength) {
    // The writer makes this field 38 bytes long, but the reader has to go by the length byte, so
    // the lengths run from 0 to 255, the whole range of that byte.
    for (std::size_t length : {0u, 1u, 17u, 38u, 200u, 255u}) {
        const auto parsed =
            ParseGesturePackage(PackageBuilder().Identifier(length).Parts().Be16(2).Raw("ok").bytes());
        ASSERT_TRUE(parsed.ok()) << length;
        EXPECT_EQ(parsed->package.button, (Bytes{'B', 'M'}));
        EXPECT_EQ(parsed->package.sound, (Bytes{'R', 'I', 'F', 'F'}));
        EXPECT_EQ(parsed->package.tagLine, "ok");
    }
}

TEST(GesturePackageReader, TagLineRules) {
    struct Case {
        const char* what;
        Bytes bytes;
        std::string tagLine;
    };
    // The tag line may be missing altogether, or stop short of its stated length at a zero byte.
    // The explicit 5 keeps the zero and "cd" in the input, since a string made from the bare
    // literal would end at "ab".
    const Case cases[] = {
        {"ends after the sound", PackageBuilder().Identifier(38).Parts().bytes(), ""},
        {"zero length", PackageBuilder().Identifier(38).Parts().Be16(0).bytes(), ""},
        {"cut at a zero byte",
         PackageBuilder().Identifier(38).Parts().Be16(5).Raw(std::string("ab\0cd", 5)).bytes(), "ab"},
        {"trailing bytes ignored", PackageBuilder().Identifier(38).Parts().Be16(2).Raw("hiJUNK").bytes(),
         "hi"},
    };
    for (const auto& c : cases) {
        const auto parsed = ParseGesturePackage(c.bytes);
        ASSERT_TRUE(parsed.ok()) << c.what;
        EXPECT_EQ(parsed->package.tagLine, c.tagLine) << c.what;
    }
}

TEST(GesturePackageReader, RejectsEveryFieldThatReachesPastTheEnd) {
    struct Case {
        Bytes bytes;
        PackageField field;
        std::uint64_t offset, needed, left;
    };
    const auto start = [] { return PackageBuilder().Identifier(38); };
    // The offsets add up field by field: 1 + 38 puts the button length at 39 and its bytes at 43,
    // "BM" ends at 45, and the animation's bytes start at 49. The claim of 0xFFFFFFFF matters
    // because offset plus length no longer fits 32 bits and must not wrap into a value that seems
    // to fit.
    const Case cases[] = {
        {{}, PackageField::IdentifierLength, 0, 1, 0},
        {PackageBuilder().Byte(38).Raw("short").bytes(), PackageField::Identifier, 1, 38, 5},
        {start().Be16(0).bytes(), PackageField::ButtonLength, 39, 4, 2},
        {start().Be32(1334).Raw("BM").bytes(), PackageField::Button, 43, 1334, 2},
        {start().Block("BM").bytes(), PackageField::AnimationLength, 45, 4, 0},
        {start().Block("BM").Be32(0xFFFFFFFF).Raw("GIF").bytes(), PackageField::Animation, 49, 0xFFFFFFFF, 3},
        {start().Block("BM").Block("G").Be16(7).bytes(), PackageField::SoundLength, 50, 4, 2},
        {start().Block("BM").Block("G").Be32(10).bytes(), PackageField::Sound, 54, 10, 0},
        {start().Parts().Byte(0).bytes(), PackageField::TagLineLength, 63, 2, 1},
        {start().Parts().Be16(9).Raw("abc").bytes(), PackageField::TagLine, 65, 9, 3},
    };
    for (const auto& c : cases) {
        const auto parsed = ParseGesturePackage(c.bytes);
        EXPECT_FALSE(parsed.ok());
        EXPECT_EQ(parsed.failure().field, c.field);
        EXPECT_EQ(parsed.failure().offset, c.offset);
        EXPECT_EQ(parsed.failure().needed, c.needed);
        EXPECT_EQ(parsed.failure().left, c.left);
    }
}

TEST(GesturePackageReader, DescribesTheFaultInOneSentence) {
    const auto parsed =
        ParseGesturePackage(PackageBuilder().Identifier(38).Block("BM").Be32(15999).Raw("GIF").bytes());
    EXPECT_EQ(parsed.failure().Describe(),
              "the animation at offset 49 claims 15999 bytes, but only 3 bytes are left in the file");
    // A cut length field has its own wording, "needs" in place of "claims", and a single byte left
    // is given in the singular.
    const auto shortLength = ParseGesturePackage(PackageBuilder().Identifier(38).Byte(0).bytes());
    EXPECT_EQ(
        shortLength.failure().Describe(),
        "the button image length field at offset 39 needs 4 bytes, but only 1 byte is left in the file");
}

TEST(GestureExtension, ComparesTheLastThreeLettersInAnyCase) {
    // No dot is required: "zrb" and "nodotzrb" pass on their last three letters alone.
    for (const char* ok : {"a.zrb", "A.ZRB", "x/y/g.Zrb", "zrb", "nodotzrb"}) {
        EXPECT_TRUE(HasGestureExtension(ok)) << ok;
    }
    // The empty name and "rb" are shorter than the three letters compared and must be refused
    // without reading before their start.
    for (const char* bad : {"", "rb", "a.zrk", "a.zrb.bak", "a.zr", "a.gif"}) {
        EXPECT_FALSE(HasGestureExtension(bad)) << bad;
    }
}

} // namespace
} // namespace korvel

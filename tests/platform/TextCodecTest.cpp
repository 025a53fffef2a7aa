/*
 * Checks conversion between 8-bit encodings and UTF-8 in both directions. Windows-1252 is tested
 * for a lossless round trip, exact mappings and refusal of what it cannot hold; KOI8-R then covers
 * encodings looked up by name.
 */
#include <gtest/gtest.h>

#include "platform/TextCodec.h"

namespace korvel {
namespace {

TEST(TextCodec, Windows1252KeepsEveryByteThroughDecodeAndEncode) {
    const TextCodec codec = TextCodec::Windows1252();
    std::string all;
    // An int counter can reach 256 and end the loop; an unsigned char would wrap from 255 to 0.
    for (int b = 0; b < 256; ++b) {
        all.push_back(static_cast<char>(b));
    }
    const std::string utf8 = codec.Decode(all);
    EXPECT_EQ(codec.Encode(utf8), all);
}

TEST(TextCodec, Windows1252MapsTheHighBytesToTheirCharacters) {
    const TextCodec codec = TextCodec::Windows1252();
    EXPECT_EQ(codec.Decode("\x80\x99\xE9\xFF"), "\u20AC\u2122\u00E9\u00FF");
    EXPECT_EQ(codec.Decode("\x81\x9D"), "\u0081\u009D"); // undefined bytes stay as C1 controls
    EXPECT_EQ(codec.Encode("caf\u00E9 \u201Cquoted\u201D"), "caf\xE9 \x93quoted\x94");
}

TEST(TextCodec, RefusesCharactersTheEncodingCannotHold) {
    const TextCodec codec = TextCodec::Windows1252();
    EXPECT_FALSE(codec.Encode("snow \u2603"));
    EXPECT_FALSE(codec.Encode("\xC3")); // not UTF-8
    EXPECT_FALSE(codec.CanEncode(U'\u0416'));
    EXPECT_TRUE(codec.CanEncode(U'\u20AC'));
}

TEST(TextCodec, OtherEncodingsGoThroughIconvByName) {
    const auto cyrillic = TextCodec::ForName("KOI8-R");
    // ASSERT ends the test here when the lookup fails, because the lines below dereference the
    // result.
    ASSERT_TRUE(cyrillic);
    EXPECT_EQ(cyrillic->Encode("\u0416"), "\xF6");
    EXPECT_EQ(cyrillic->Decode("\xF6"), "\u0416");
    EXPECT_TRUE(cyrillic->CanEncode(U'\u0416'));
    EXPECT_FALSE(cyrillic->CanEncode(U'\u00E9'));
    EXPECT_TRUE(TextCodec::ForName("CP1252")); // the built-in table under another name
    EXPECT_FALSE(TextCodec::ForName("no-such-encoding"));
}

} // namespace
} // namespace korvel

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "picture/GifFormat.h"

namespace korvel {
namespace {

// The two tests mean different things: the prefix is the three letters, the signature a known
// version after them.
TEST(GifFormat, PrefixAndSignatureAreTwoTests) {
    const struct {
        std::string start;
        bool prefix, signature;
    } cases[] = {
        {"", false, false},         {"GI", false, false},      {"GIF", true, false},
        {"GIF8", true, false},      {"GIF87a", true, true},    {"GIF89a", true, true},
        {"GIF89a\x80", true, true}, {"GIF90a", true, false},   {"GIF89A", true, false},
        {"gif89a", false, false},   {"BM6\x05", false, false}, {"xGIF89a", false, false},
    };
    for (const auto& c : cases) {
        const std::vector<std::uint8_t> bytes(c.start.begin(), c.start.end());
        EXPECT_EQ(HasGifPrefix(bytes), c.prefix) << c.start;
        EXPECT_EQ(HasGifSignature(bytes), c.signature) << c.start;
    }
}

} // namespace
} // namespace korvel

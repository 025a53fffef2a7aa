#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/FileName.h"
#include "support/TempDir.h"

namespace korvel {
namespace {

// Every name comes back as the bytes it was, and valid UTF-8 reads as Qt reads it.
TEST(FileName, NamesRoundTripByteForByte) {
    const struct {
        std::string bytes;
        bool utf8;
    } cases[] = {
        {"plain.zrb", true},
        {"caf\xC3\xA9 \xF0\x9F\x98\x80.zrb", true}, // two- and four-byte sequences
        {"bad\xFF\xFEname.zrb", false},             // bytes that never start UTF-8
        {"caf\xE9.zrb", false},                     // Latin-1
        {"cut\xE2\x82", false},                     // a sequence cut short at the end
        {"over\xC0\xAFlong", false},                // an overlong slash
        {"half\xED\xA0\x80pair", false},            // an encoded surrogate
        {"mixed\xC3\xA9\xE9\xC3", false},
    };
    for (const auto& c : cases) {
        const QString name = FileNameFromBytes(c.bytes);
        EXPECT_EQ(FileNameToPath(name).native(), c.bytes) << c.bytes;
        if (c.utf8) {
            EXPECT_EQ(name, QString::fromUtf8(c.bytes.data(), qsizetype(c.bytes.size())));
        }
    }
    EXPECT_EQ(FileNameToPath(QStringLiteral("typed \u00E9")).native(), "typed \xC3\xA9");
}

TEST(FileName, AFileWithALatin1NameIsFoundAgain) {
    test::TempDir dir;
    const std::string bytes = (dir / "bad\xFF\xFEname.zrb").native();
    std::ofstream(bytes) << "x";
    EXPECT_TRUE(std::filesystem::exists(FileNameToPath(FileNameFromBytes(bytes))));
}

} // namespace
} // namespace korvel

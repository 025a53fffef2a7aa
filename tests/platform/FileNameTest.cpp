#include <filesystem>
#include <fstream>
#include <string>

#include <QFile>
#include <QUrl>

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

// Qt's file dialogs spell a name that is not UTF-8 lossily; the file is found again by its bytes,
// folder by folder, unless two entries of a folder read alike.
TEST(FileName, ANameQtSpeltLossilyIsFoundAgain) {
    test::TempDir dir;
    std::filesystem::create_directory(dir / "old\xFF");
    const std::string nested = (dir / "old\xFF" / "caf\xE9.zrb").native();
    std::ofstream(nested) << "x";
    const std::string twinA = (dir / "twin\xE9.zrb").native();
    const std::string twinB = (dir / "twin\xFF.zrb").native();
    std::ofstream(twinA) << "a";
    std::ofstream(twinB) << "b";
    const std::string plain = (dir / "plain.zrb").native();
    const auto qt = [](const std::string& bytes) {
        return QFile::decodeName(QByteArray::fromStdString(bytes));
    };
    ASSERT_NE(FileNameToPath(qt(nested)).native(), nested) << "Qt's spelling loses the bytes";
    EXPECT_EQ(FileNameToPath(FileNameFromQt(qt(nested))).native(), nested);
    EXPECT_EQ(FileNameFromQt(qt(twinA)), qt(twinA)) << "two files read alike: left as Qt spelt it";
    EXPECT_EQ(FileNameFromQt(qt(plain)), qt(plain));
    // A new file's name in a folder whose name was lost: the folder is found.
    const std::string fresh = (dir / "old\xFF" / "new.zrb").native();
    EXPECT_EQ(FileNameToPath(FileNameFromQt(qt(fresh))).native(), fresh);
}

// A dropped file arrives as a URL; its percent-encoding keeps the name's bytes.
TEST(FileName, ADroppedFileIsNamedByTheBytesOfItsUrl) {
    const struct {
        const char* url;
        std::string bytes;
    } cases[] = {
        {"file:///tmp/caf%E9%20x.zrb", "/tmp/caf\xE9 x.zrb"},
        {"file:///tmp/caf%C3%A9.zrb", "/tmp/caf\xC3\xA9.zrb"},
        {"file://localhost/tmp/bad%FF%FEname.zrb", "/tmp/bad\xFF\xFEname.zrb"},
        {"file:///tmp/100%25.zrb", "/tmp/100%.zrb"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FileNameToPath(FileNameFromUrl(QUrl::fromEncoded(c.url))).native(), c.bytes) << c.url;
    }
    const QUrl typed = QUrl::fromLocalFile(QStringLiteral("/tmp/typed \u00E9.zrb"));
    EXPECT_EQ(FileNameFromUrl(typed), typed.toLocalFile());
}

// A name is made absolute by its bytes: one that is not UTF-8 keeps them, relative or not.
TEST(FileName, AbsoluteNamesKeepTheirBytes) {
    const std::string cwd = std::filesystem::current_path().native();
    const struct {
        std::string given, absolute;
    } cases[] = {
        {"", ""},
        {"/g/caf\xE9.zrb", "/g/caf\xE9.zrb"},
        {"caf\xE9 \xFF.zrb", cwd + "/caf\xE9 \xFF.zrb"},
        {"./a/../b\xFE.zrb", cwd + "/b\xFE.zrb"},
        {"/g//h/./i.zrb", "/g/h/i.zrb"},
        {"/g/h/", "/g/h"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AbsoluteFileName(c.given).native(), c.absolute) << c.given;
    }
}

} // namespace
} // namespace korvel

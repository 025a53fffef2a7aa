#include <gtest/gtest.h>

#include <sstream>
#include <unistd.h>

#include "cli/KorvelTool.h"
#include "emoticon/EmoticonPackage.h"
#include "gesture/GesturePackageFile.h"
#include "support/TempDir.h"

namespace korvel {
namespace {

using test::ReadBytes;
using test::TempDir;
using Bytes = std::vector<std::uint8_t>;

struct ToolRun {
    int code;
    std::string out;
    std::string err;
};

ToolRun RunTool(std::vector<std::string> args) {
    std::ostringstream out, err;
    const int code = KorvelTool().Run(args, out, err);
    return {code, out.str(), err.str()};
}

GesturePackage SamplePackage() {
    GesturePackage package;
    package.button = Bytes(1334, 0x42);
    package.animation = Bytes(15999, 0x47);
    package.sound = Bytes(999, 0x52);
    package.tagLine = "Caf\xE9 \"ol\xE9\"";
    return package;
}

class KorvelToolTest : public ::testing::Test {
protected:
    void SetUp() override {
        const Guid guid{0x9A1B2C3D, 0x12AB, 0x4E5F, {0x8A, 0x6B, 0x17, 0x18, 0x19, 0x1A, 0x1B, 0x1C}};
        ASSERT_TRUE(WriteGesturePackageFile(m_package, SamplePackage(), guid));
    }
    TempDir m_dir;
    std::filesystem::path m_package = m_dir / "sample.zrb";
};

TEST_F(KorvelToolTest, InspectPrintsIdentifierSizesAndTagLine) {
    const auto run = RunTool({"inspect", m_package});
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.out, "identifier: {9A1B2C3D-12AB-4E5F-8A6B-1718191A1B1C}\n"
                       "button:     1334 bytes\n"
                       "animation:  15999 bytes\n"
                       "sound:      999 bytes\n"
                       "tagline:    Caf\u00E9 \"ol\u00E9\"\n");
}

TEST_F(KorvelToolTest, InspectJsonIsOneObject) {
    const auto run = RunTool({"inspect", "--json", m_package});
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(
        run.out,
        "{\"animation\":15999,\"button\":1334,\"identifier\":\"{9A1B2C3D-12AB-4E5F-8A6B-1718191A1B1C}\","
        "\"sound\":999,\"tagline\":\"Caf\u00E9 \\\"ol\u00E9\\\"\"}\n");
}

// Inspect reads lengths, not blocks: a sparse package claiming gigabytes is shown, not loaded,
// while extract, which needs the blocks, refuses one above the limit with the reason.
TEST_F(KorvelToolTest, InspectPassesOverGiantBlocksAndExtractRefusesThem) {
    Bytes bytes = ReadBytes(m_package);
    bytes.resize(1 + 38 + 4 + 1334);
    bytes.insert(bytes.end(), {0xC0, 0x00, 0x00, 0x00}); // an animation of 3 GiB
    const auto giant = m_dir / "giant.zrb";
    test::WriteBytes(giant, bytes);
    ASSERT_EQ(::truncate(giant.c_str(), off_t(bytes.size()) + 0xC0000000 + 4), 0); // and no sound
    const auto inspect = RunTool({"inspect", giant});
    EXPECT_EQ(inspect.code, 0) << inspect.err;
    EXPECT_NE(inspect.out.find("animation:  3221225472 bytes\n"), std::string::npos) << inspect.out;

    const auto extract = RunTool({"extract", giant, "--button", m_dir / "b.bmp"});
    EXPECT_EQ(extract.code, 1);
    EXPECT_NE(extract.err.find("the animation at offset 1381 is too large"), std::string::npos)
        << extract.err;
    EXPECT_FALSE(std::filesystem::exists(m_dir / "b.bmp"));
}

TEST_F(KorvelToolTest, InspectOfABrokenPackageGivesTheMessageAndTheReason) {
    auto bytes = ReadBytes(m_package);
    bytes.resize(100);
    const auto broken = m_dir / "broken.zrb";
    test::WriteBytes(broken, bytes);
    const auto run = RunTool({"inspect", broken});
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(
        run.err,
        "Error opening file: Incorrect format, or invalid Gesture.\n" + broken.string() +
            ": the button image at offset 43 claims 1334 bytes, but only 57 bytes are left in the file\n");
}

TEST_F(KorvelToolTest, ExtractWritesTheStoredBytesExactly) {
    const auto run = RunTool({"extract", m_package, "--button", m_dir / "b.bmp", "--animation",
                              m_dir / "a.gif", "--sound", m_dir / "s.wav"});
    EXPECT_EQ(run.code, 0) << run.err;
    const auto package = SamplePackage();
    EXPECT_EQ(ReadBytes(m_dir / "b.bmp"), package.button);
    EXPECT_EQ(ReadBytes(m_dir / "a.gif"), package.animation);
    EXPECT_EQ(ReadBytes(m_dir / "s.wav"), package.sound);
}

TEST_F(KorvelToolTest, ExtractReportsAFailedWriteByName) {
    const auto run = RunTool({"extract", m_package, "--sound", m_dir / "no-folder" / "s.wav"});
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(run.err.find("Could not write " + (m_dir / "no-folder" / "s.wav").string() + ": "),
              std::string::npos);
}

TEST_F(KorvelToolTest, CommandLineMistakes) {
    const struct {
        std::vector<std::string> args;
        int code;
        const char* message;
    } cases[] = {
        {{}, 2, "Usage: korvel"},
        {{"frobnicate"}, 2, "unknown command 'frobnicate'"},
        {{"inspect"}, 2, "inspect needs a file"},
        {{"inspect", "a.zrb", "b.zrb"}, 2, "inspect takes one file"},
        {{"extract", "a.zrb"}, 2, "name at least one of"},
        {{"extract", "a.zrb", "--sound"}, 2, "--sound needs a path"},
        {{"inspect", "picture.gif"}, 1, "picture.gif: not a gesture package (the name must end in .zrb)"},
        {{"inspect", "/nonexistent/g.zrb"}, 1, "/nonexistent/g.zrb: No such file or directory"},
    };
    for (const auto& c : cases) {
        const auto run = RunTool(c.args);
        EXPECT_EQ(run.code, c.code) << c.message;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
    const auto help = RunTool({"--help"});
    EXPECT_EQ(help.code, 0);
    EXPECT_NE(help.out.find("inspect FILE.zrb [--json]"), std::string::npos);
}

} // namespace
} // namespace korvel

namespace korvel {
namespace {

TEST(KorvelToolEmoticon, InspectReadsEmoticonPackages) {
    test::TempDir dir;
    const auto path = dir / "e.zrk";
    test::WriteBytes(path, *SerializeEmoticonPackage({"Hi \xE9", std::vector<std::uint8_t>(1334, 1)}));
    const auto text = RunTool({"inspect", path.string()});
    EXPECT_EQ(text.code, 0);
    EXPECT_EQ(text.out, "text:       Hi \u00E9\nimage:      1334 bytes\n");
    const auto json = RunTool({"inspect", "--json", path.string()});
    EXPECT_EQ(json.out, "{\"image\":1334,\"text\":\"Hi \u00E9\"}\n");
    test::WriteBytes(dir / "bad.zrk", {9, 'a'});
    const auto bad = RunTool({"inspect", (dir / "bad.zrk").string()});
    EXPECT_EQ(bad.code, 1);
    EXPECT_NE(bad.err.find("not an emoticon package: the emote text at offset 1 claims 9 bytes"),
              std::string::npos);
}

} // namespace
} // namespace korvel

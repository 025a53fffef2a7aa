#include <gtest/gtest.h>

#include "app/CommandLineInfo.h"
#include "platform/FileName.h"
#include "support/QtPrinters.h"

namespace korvel {
namespace {

TEST(CommandLineInfo, Parses) {
    const struct {
        QStringList args;
        bool splash, help;
        std::vector<std::filesystem::path> files;
        bool error;
    } cases[] = {
        {{}, true, false, {}, false},
        {{"--no-splash"}, false, false, {}, false},
        {{"a.zrb", "--no-splash", "b c.zrb"}, false, false, {"a.zrb", "b c.zrb"}, false},
        {{"--help"}, true, true, {}, false},
        {{"-h"}, true, true, {}, false},
        {{"--frobnicate"}, true, false, {}, true},
        {{"--", "--odd.zrb", "-"}, true, false, {"--odd.zrb", "-"}, false},
    };
    for (const auto& c : cases) {
        const CommandLineInfo info = CommandLineInfo::Parse(c.args);
        EXPECT_EQ(info.showSplash, c.splash) << c.args.join(' ').toStdString();
        EXPECT_EQ(info.showHelp, c.help);
        EXPECT_EQ(info.files, c.files);
        EXPECT_EQ(!info.error.isEmpty(), c.error);
    }
}

// Each file's name is checked once, as it is parsed: the packages are the ones the start reads ahead
// and opens, in order; the others it reports.
TEST(CommandLineInfo, SortsPackagesFromOtherFiles) {
    const CommandLineInfo info =
        CommandLineInfo::Parse({"a.zrb", "clip.gif", "--", "-b.zrb", "noext", "c.ZRB", "d.zrb"});
    EXPECT_EQ(info.files,
              (std::vector<std::filesystem::path>{"a.zrb", "clip.gif", "-b.zrb", "noext", "c.ZRB", "d.zrb"}));
    EXPECT_EQ(info.packages, (std::vector<std::filesystem::path>{"a.zrb", "-b.zrb", "c.ZRB", "d.zrb"}));
    EXPECT_EQ(info.notPackages, (std::vector<std::filesystem::path>{"clip.gif", "noext"}));
    EXPECT_EQ(info.packages.size() + info.notPackages.size(), info.files.size());
}

// A name that is not UTF-8 (as main reads it from its bytes) becomes the path of those very bytes.
TEST(CommandLineInfo, KeepsTheBytesOfNamesThatAreNotUtf8) {
    const CommandLineInfo info =
        CommandLineInfo::Parse({FileNameFromBytes("caf\xE9.zrb"), FileNameFromBytes("bad\xFF.gif")});
    EXPECT_EQ(info.packages, std::vector<std::filesystem::path>{"caf\xE9.zrb"});
    EXPECT_EQ(info.notPackages, std::vector<std::filesystem::path>{"bad\xFF.gif"});
}

} // namespace
} // namespace korvel

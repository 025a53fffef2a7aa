#include <gtest/gtest.h>

#include "app/CommandLineInfo.h"
#include "support/QtPrinters.h"

namespace korvel {
namespace {

TEST(CommandLineInfo, Parses) {
    const struct {
        QStringList args;
        bool splash, help;
        QStringList files;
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
    EXPECT_EQ(info.files, (QStringList{"a.zrb", "clip.gif", "-b.zrb", "noext", "c.ZRB", "d.zrb"}));
    EXPECT_EQ(info.packages, (QStringList{"a.zrb", "-b.zrb", "c.ZRB", "d.zrb"}));
    EXPECT_EQ(info.notPackages, (QStringList{"clip.gif", "noext"}));
    EXPECT_EQ(info.packages.size() + info.notPackages.size(), info.files.size());
}

} // namespace
} // namespace korvel

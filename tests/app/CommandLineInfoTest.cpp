/*
 * Runs a table of argument lists through CommandLineInfo::Parse and compares the splash and help
 * flags, the file list and whether an error text was set.
 */
#include <gtest/gtest.h>

#include "app/CommandLineInfo.h"
#include "support/QtPrinters.h"

namespace korvel {
namespace {

TEST(CommandLineInfo, Parses) {
    // The error column tells only whether there is a text, not which. After a bare -- even
    // --odd.zrb and - count as files.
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

} // namespace
} // namespace korvel

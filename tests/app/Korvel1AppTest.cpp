#include <chrono>
#include <future>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include "app/ChildFrame.h"
#include "app/DocTemplate.h"
#include "app/MainFrame.h"
#include "gesture/Korvel1Doc.h"
#include "platform/InstanceChannel.h"
#include "support/AppHarness.h"
#include "support/ServeInNestedLoop.h"

namespace korvel {
namespace {

using namespace std::chrono_literals;

using test::ServeInNestedLoop;

std::vector<std::filesystem::path> OpenPaths(const CDocTemplate& templ) {
    std::vector<std::filesystem::path> paths;
    for (const CChildFrame* frame : templ.Frames()) {
        paths.push_back(frame->Document()->GetPathName());
    }
    return paths;
}

// A start whose own package does not open receives another start's package while its message
// is up: that package waits for the main window, and keeps the program going, as its start has
// ended counting on it.
TEST(Korvel1AppStart, FilesHandedOverWhileStartingWaitForTheMainWindow) {
    test::AppHarness harness;
    const std::filesystem::path good = harness.MakePackage("good.zrb");
    const auto broken = harness.dir / "broken.zrb";
    test::WriteBytes(broken, {'n', 'o', 't', ' ', 'a', ' ', 'p', 'a', 'c', 'k', 'a', 'g', 'e'});

    bool handedOver = false;
    std::vector<std::filesystem::path> openWhileStarting{"not looked at"};
    bool shownWhileStarting = true;
    harness.prompts.onMessage = [&](const test::FakePrompts::Message&) {
        handedOver = ServeInNestedLoop(
            std::async(std::launch::async, [&] { return InstanceChannel::HandOver({good}, 5000); }));
        openWhileStarting = OpenPaths(*harness.app().DocTemplate());
        shownWhileStarting = harness.app().MainFrame()->isVisible();
    };
    EXPECT_TRUE(harness.Start({broken}));
    EXPECT_TRUE(handedOver);
    EXPECT_EQ(openWhileStarting, std::vector<std::filesystem::path>{});
    EXPECT_FALSE(shownWhileStarting);
    EXPECT_EQ(OpenPaths(*harness.app().DocTemplate()), std::vector<std::filesystem::path>{good});
    EXPECT_TRUE(harness.app().MainFrame()->isVisible());
    EXPECT_EQ(harness.prompts.messages.size(), 1u);
}

// A start whose only package does not open ends, and lets the channel go first, so that the
// starts still waiting to hand over become the program instead.
TEST(Korvel1AppStart, AStartThatEndsLetsTheChannelGo) {
    test::AppHarness harness;
    const auto broken = harness.dir / "broken.zrb";
    test::WriteBytes(broken, {'x'});
    EXPECT_FALSE(harness.Start({broken}));
    InstanceChannel next;
    EXPECT_TRUE(next.Listen());
}

// Names from old archives are often Latin-1: the command line and a later start's hand-over open
// such packages by their bytes, and opening one again finds its window.
TEST(Korvel1AppStart, PackagesWithLatin1NamesOpenByTheirBytes) {
    test::AppHarness harness;
    const std::filesystem::path first = harness.MakePackage("caf\xE9.zrb");
    const std::filesystem::path second = harness.MakePackage("bad\xFF\xFEname.zrb");
    ASSERT_TRUE(harness.Start({first}));
    EXPECT_TRUE(harness.prompts.messages.empty()) << harness.prompts.Texts().join('\n').toStdString();
    EXPECT_TRUE(ServeInNestedLoop(
        std::async(std::launch::async, [&] { return InstanceChannel::HandOver({second}, 5000); })));
    CDocTemplate& templ = *harness.app().DocTemplate();
    for (int i = 0; i < 500 && templ.Frames().size() < 2; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    EXPECT_EQ(OpenPaths(templ), (std::vector<std::filesystem::path>{first, second}));
    EXPECT_TRUE(harness.prompts.messages.empty());
    CKorvel1Doc* again = harness.app().OpenDocumentFile(second);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->GetPathName(), second);
    EXPECT_EQ(templ.Frames().size(), 2u);
}

} // namespace
} // namespace korvel

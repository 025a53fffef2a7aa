#include <QLabel>
#include <QMainWindow>
#include <QStatusBar>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include "support/FakePrompts.h"
#include "widgets/StatusNotice.h"

namespace korvel {
namespace {

// A main window whose status bar has an idle text, a notice beside it and a permanent pane.
struct Window {
    QMainWindow main;
    QLabel* idle = new QLabel(QStringLiteral("Ready"));
    QLabel* pane = new QLabel(QStringLiteral("CAP"));
    StatusNotice* notice = nullptr;
    Window() {
        QStatusBar* bar = main.statusBar();
        bar->addWidget(idle, 1);
        notice = new StatusNotice(idle, bar);
        bar->addWidget(notice, 1);
        bar->addPermanentWidget(pane);
        main.show();
    }
    // What the bar's message place shows: the idle text, the notice, or neither (a message).
    QString Shown() const {
        if (notice->isVisible()) {
            return idle->isVisible() ? QStringLiteral("both") : QStringLiteral("notice");
        }
        return idle->isVisible() ? QStringLiteral("idle") : QStringLiteral("neither");
    }
};

constexpr int kLongMs = 60000;
constexpr int kWaitMs = 5000;

TEST(StatusNotice, StandsInForTheIdleTextForItsTime) {
    Window w;
    EXPECT_EQ(StatusNotice::Of(&w.main), w.notice);
    EXPECT_EQ(w.Shown(), "idle");
    w.notice->Post(QStringLiteral("clip.mp4: 3 s, 64 x 48, 15 fps"), {}, kLongMs);
    EXPECT_EQ(w.Shown(), "notice");
    EXPECT_EQ(w.notice->Line(), "clip.mp4: 3 s, 64 x 48, 15 fps");
    EXPECT_TRUE(w.pane->isVisible());
    // The bar's own messages show over it while they last.
    w.main.statusBar()->showMessage(QStringLiteral("Create a new document"));
    EXPECT_EQ(w.Shown(), "neither");
    w.main.statusBar()->clearMessage();
    EXPECT_EQ(w.Shown(), "notice");
    // A new post replaces it; when its time is up the idle text is back.
    w.notice->Post(QStringLiteral("tone.ogg: 2.5 s, 44100 Hz, stereo"), {}, 1);
    EXPECT_EQ(w.notice->Line(), "tone.ogg: 2.5 s, 44100 Hz, stereo");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.notice->IsPosted(); }, kWaitMs));
    EXPECT_EQ(w.Shown(), "idle");
}

TEST(StatusNotice, ItsTimeEndingUnderAMessageBringsTheIdleTextBackAfterIt) {
    Window w;
    w.main.statusBar()->showMessage(QStringLiteral("Open an existing document"));
    w.notice->Post(QStringLiteral("posted under a message"), {}, 1);
    EXPECT_EQ(w.Shown(), "neither") << "the message stays over it";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.notice->IsPosted(); }, kWaitMs));
    EXPECT_EQ(w.Shown(), "neither");
    w.main.statusBar()->clearMessage();
    EXPECT_EQ(w.Shown(), "idle");
}

TEST(StatusNotice, DetailsOpensTheWholeText) {
    test::FakePrompts prompts;
    Window w;
    w.notice->Post(QStringLiteral("clip.mp4: the first 10 s, 480 x 270, 20 fps"),
                   {QStringLiteral("Korvel"), QStringLiteral("clip.mp4 was converted."),
                    QStringLiteral("frame rate 25 to 20 fps\ncut at 10 s")},
                   kLongMs);
    ASSERT_TRUE(w.notice->DetailsButton()->isVisible());
    w.notice->DetailsButton()->click();
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].icon, UserPrompts::Icon::Information);
    EXPECT_EQ(prompts.messages[0].title, "Korvel");
    EXPECT_EQ(prompts.messages[0].text, "clip.mp4 was converted.");
    EXPECT_EQ(prompts.messages[0].details, "frame rate 25 to 20 fps\ncut at 10 s");
    // The button is no taller than the bar's texts, so the bar keeps its height.
    EXPECT_LE(w.notice->sizeHint().height(), w.idle->sizeHint().height() + 4);
}

TEST(StatusNotice, AWindowWithoutANoticeHasNone) {
    QMainWindow plain;
    EXPECT_EQ(StatusNotice::Of(&plain), nullptr);
    EXPECT_EQ(plain.findChild<QStatusBar*>(), nullptr) << "asking made no status bar";
    EXPECT_EQ(StatusNotice::Of(nullptr), nullptr);
}

} // namespace
} // namespace korvel

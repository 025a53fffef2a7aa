#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QLabel>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include "app/AboutDialog.h"
#include "app/MainFrame.h"
#include "editor/PropertiesDialog.h"
#include "editor/PropertyTexts.h"
#include "emoticon/EmoticonDialog.h"
#include "support/AppHarness.h"
#include "widgets/TextFit.h"

namespace korvel {
namespace {

// Every visible label and button of @p window whose text does not fit the rectangle it has.
std::vector<std::string> ClippedTexts(const QWidget* window) {
    std::vector<std::string> clipped;
    for (const QWidget* widget : window->findChildren<const QWidget*>()) {
        if (!widget->isVisible()) {
            continue;
        }
        const QSize needed = TextFit::Needed(widget);
        if (!needed.isValid() || TextFit::KeepsSize(widget)) {
            continue;
        }
        if (needed.width() > widget->width() || needed.height() > widget->height()) {
            const auto* label = qobject_cast<const QLabel*>(widget);
            const QString text = label ? label->text() : qobject_cast<const QAbstractButton*>(widget)->text();
            clipped.push_back(text.toStdString() + " needs " + std::to_string(needed.width()) + " x " +
                              std::to_string(needed.height()) + ", has " + std::to_string(widget->width()) +
                              " x " + std::to_string(widget->height()));
        }
    }
    return clipped;
}

// The desktop fonts the dialogs must fit, where they are installed (DejaVu Sans and Noto Sans
// are in the test dependencies); QT_SCALE_FACTOR sets the scale for the whole run.
class WindowTexts : public ::testing::TestWithParam<std::pair<const char*, int>> {
protected:
    void SetUp() override {
        m_saved = QApplication::font();
        const auto [family, points] = GetParam();
        if (!QFontDatabase::families().contains(QString::fromUtf8(family))) {
            GTEST_SKIP() << family << " is not installed";
        }
        QApplication::setFont(QFont(QString::fromUtf8(family), points));
    }
    void TearDown() override { QApplication::setFont(m_saved); }

    QFont m_saved;
};

TEST_P(WindowTexts, EveryDialogShowsItsWholeTexts) {
    const std::vector<std::pair<const char*, std::function<std::unique_ptr<QWidget>()>>> windows = {
        {"About", [] { return std::make_unique<CAboutDialog>(); }},
        {"Properties",
         [] {
             return std::make_unique<CPropertiesDialog>(PropertyTexts::Format(1334, 4000000, 3000000, 255));
         }},
        {"Emoticon Creator", [] { return std::make_unique<CEmoticonDialog>(); }},
    };
    for (const auto& [name, make] : windows) {
        const std::unique_ptr<QWidget> window = make();
        window->show();
        for (const std::string& text : ClippedTexts(window.get())) {
            ADD_FAILURE() << name << ": " << text;
        }
    }
}

// The main window with a gesture open in it: its menus, toolbar, status bar and the gesture form.
TEST_P(WindowTexts, TheMainWindowAndAGestureShowTheirWholeTexts) {
    test::AppHarness h;
    ASSERT_TRUE(h.Start({QString::fromStdString(h.MakePackage("g.zrb"))}));
    CMainFrame* frame = h.app().MainFrame();
    QApplication::processEvents();
    ASSERT_NE(frame->CurrentFrame(), nullptr);
    for (const std::string& text : ClippedTexts(frame)) {
        ADD_FAILURE() << "main window: " << text;
    }
}

INSTANTIATE_TEST_SUITE_P(Fonts, WindowTexts,
                         ::testing::Values(std::pair{"DejaVu Sans", 10}, std::pair{"Noto Sans", 11}),
                         [](const auto& info) {
                             std::string name =
                                 std::string(info.param.first) + std::to_string(info.param.second);
                             std::erase(name, ' ');
                             return name;
                         });

} // namespace
} // namespace korvel

namespace korvel {
namespace {

// The toolbar runs down the side of the main window; at any scale the window opens tall enough
// to show all its buttons (no overflow arrow) where the screen has the room.
TEST(MainWindow, OpensTallEnoughForTheWholeToolBar) {
    test::AppHarness h;
    ASSERT_TRUE(h.Start());
    CMainFrame* frame = h.app().MainFrame();
    QApplication::processEvents();
    const auto* toolBar = frame->findChild<QToolBar*>();
    ASSERT_NE(toolBar, nullptr);
    const int needed =
        frame->menuBar()->height() + toolBar->sizeHint().height() + frame->statusBar()->height();
    if (needed > frame->screen()->availableGeometry().height() - 40) {
        GTEST_SKIP() << "the screen is too small for the toolbar at this scale";
    }
    const auto* overflow = toolBar->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"));
    EXPECT_TRUE(overflow == nullptr || !overflow->isVisible())
        << "window " << frame->width() << " x " << frame->height() << ", toolbar needs " << needed;
}

} // namespace
} // namespace korvel

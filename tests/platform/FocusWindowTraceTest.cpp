#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include "platform/FocusWindowTrace.h"
#include "support/TempDir.h"

namespace korvel {
namespace {

std::vector<std::string> Lines(const std::filesystem::path& path) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

std::string Expected(const QWidget& window, const char* kind) {
    return std::to_string(QCoreApplication::applicationPid()) + "\t" +
           std::to_string(window.windowHandle()->winId()) + "\t" + kind;
}

// Each window the program activates is named once it has the focus, by the id the window
// system knows it by, a popup as such, and installing the trace twice does not double its lines.
TEST(FocusWindowTrace, NamesEachWindowThatTakesTheFocus) {
    const test::TempDir dir;
    const std::filesystem::path trace = dir / "focus";
    ASSERT_EQ(setenv("KORVEL_FOCUS_TRACE", trace.c_str(), 1), 0);
    FocusWindowTrace::Install();
    FocusWindowTrace::Install();

    QWidget first;
    QWidget second;
    QWidget popup(nullptr, Qt::Popup);
    for (QWidget* window : {&first, &second}) {
        window->resize(120, 80);
        window->show();
        window->activateWindow();
        ASSERT_TRUE(
            QTest::qWaitFor([window] { return QGuiApplication::focusWindow() == window->windowHandle(); }));
    }
    first.activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&first] { return QGuiApplication::focusWindow() == first.windowHandle(); }));
    // A popup (a menu, a list of completions) takes the keyboard while it is open.
    popup.resize(40, 40);
    popup.show();
    ASSERT_TRUE(QTest::qWaitFor([&popup] { return QGuiApplication::focusWindow() == popup.windowHandle(); }));
    const std::string popupLine = Expected(popup, "popup");
    popup.close();
    unsetenv("KORVEL_FOCUS_TRACE");

    const std::vector<std::string> lines = Lines(trace);
    ASSERT_GE(lines.size(), 4u);
    // The changes up to the popup, in their order; the ids are those of the windows themselves.
    const auto popupAt = std::find(lines.begin(), lines.end(), popupLine);
    ASSERT_NE(popupAt, lines.end());
    ASSERT_GE(popupAt - lines.begin(), 3);
    const std::vector<std::string> last(popupAt - 3, popupAt + 1);
    EXPECT_EQ(last, (std::vector<std::string>{Expected(first, "window"), Expected(second, "window"),
                                              Expected(first, "window"), popupLine}));
    EXPECT_NE(Expected(first, "window"), Expected(second, "window"));
}

TEST(FocusWindowTrace, NoWindowIsNamedAsNone) {
    EXPECT_EQ(FocusWindowTrace::Line(nullptr),
              QString::number(QCoreApplication::applicationPid()) + QStringLiteral("\t0\tnone"));
}

} // namespace
} // namespace korvel

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QFont>
#include <QFontDatabase>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include "app/AboutDialog.h"
#include "app/MainFrame.h"
#include "app/MyDialog.h"
#include "editor/ClipEditorDialog.h"
#include "editor/PropertiesDialog.h"
#include "editor/PropertyTexts.h"
#include "editor/SoundPreview.h"
#include "emoticon/EmoticonDialog.h"
#include "support/AppHarness.h"
#include "support/FakeClipPreview.h"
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

// Whether the pixel differs visibly from the background @p back.
bool IsInk(QRgb pixel, QRgb back) {
    return std::abs(qRed(pixel) - qRed(back)) + std::abs(qGreen(pixel) - qGreen(back)) +
               std::abs(qBlue(pixel) - qBlue(back)) >
           48;
}

// The columns from @p from to @p to (logical, @p to excluded) of @p item in @p image (device
// pixels, @p ratio to one logical pixel) that hold ink.
std::vector<int> InkColumns(const QImage& image, qreal ratio, const QRect& item, int from, int to) {
    std::vector<int> ink;
    // The text area left of the label is background.
    const QRgb back =
        image.pixel(static_cast<int>((item.left() + 26) * ratio), static_cast<int>(item.top() * ratio) + 1);
    for (int x = from; x < to; ++x) {
        bool found = false;
        for (int dx = 0; dx < static_cast<int>(std::ceil(ratio)) && !found; ++dx) {
            const int px = static_cast<int>(std::floor(x * ratio)) + dx;
            for (int py = static_cast<int>(item.top() * ratio) + 1;
                 py < static_cast<int>((item.bottom() + 1) * ratio) - 1 && !found; ++py) {
                found = px < image.width() && IsInk(image.pixel(px, py), back);
            }
        }
        if (found) {
            ink.push_back(x);
        }
    }
    return ink;
}

// Every item of @p menu, open and painted, whose label and shortcut run together or leave the
// item: the label is drawn from x = 30 and the shortcut ends 12 inside the right edge, and
// between the two there must be a gap at least one average character wide with no ink in it.
std::vector<std::string> MenuTextClashes(QMenu* menu) {
    std::vector<std::string> clashes;
    menu->popup(QPoint(0, 0));
    QApplication::processEvents();
    const QImage image = menu->grab().toImage();
    const qreal ratio = image.devicePixelRatio();
    const std::string title = menu->title().remove(QLatin1Char('&')).toStdString();
    for (QAction* action : menu->actions()) {
        if (!action->isVisible() || action->isSeparator()) {
            continue;
        }
        const QString text = action->text();
        const qsizetype tab = text.indexOf(QLatin1Char('\t'));
        QString label = tab < 0 ? text : text.left(tab);
        label.remove(label.indexOf(QLatin1Char('&')), label.contains(QLatin1Char('&')) ? 1 : 0);
        const QString shortcut = tab < 0 ? QString() : text.mid(tab + 1);
        QFont font = menu->font();
        if (menu->defaultAction() == action) {
            font.setWeight(QFont::Bold);
        }
        const QFontMetrics metrics(font);
        const QRect item = menu->actionGeometry(action);
        const int right = item.left() + item.width();
        const int labelEnd = item.left() + 30 + metrics.horizontalAdvance(label);
        const int shortcutStart = right - 12 - metrics.horizontalAdvance(shortcut);
        const std::string name = title + " > " + label.toStdString();
        const std::vector<int> ink = InkColumns(image, ratio, item, item.left() + 27, right);
        if (ink.empty()) {
            clashes.push_back(name + ": nothing drawn");
            continue;
        }
        // Glyphs drawn at a fractional scale may reach a pixel past their advance.
        if (ink.back() >= right - 12 + 1) {
            clashes.push_back(name + ": drawn up to " + std::to_string(ink.back()) +
                              " in an item ending at " + std::to_string(right));
        }
        if (shortcut.isEmpty()) {
            continue;
        }
        const int gap = shortcutStart - labelEnd;
        if (gap < metrics.averageCharWidth()) {
            clashes.push_back(name + ": label and shortcut " + shortcut.toStdString() + " " +
                              std::to_string(gap) + " apart in an item " + std::to_string(item.width()) +
                              " wide");
        }
        const auto inGap = std::find_if(ink.begin(), ink.end(),
                                        [&](int x) { return x > labelEnd + 1 && x < shortcutStart - 2; });
        if (inGap != ink.end()) {
            clashes.push_back(name + ": ink at " + std::to_string(*inGap) + " between the label's end at " +
                              std::to_string(labelEnd) + " and the shortcut's start at " +
                              std::to_string(shortcutStart));
        }
        const bool labelDrawn = std::any_of(ink.begin(), ink.end(), [&](int x) { return x <= labelEnd; });
        const bool shortcutDrawn =
            std::any_of(ink.begin(), ink.end(), [&](int x) { return x >= shortcutStart; });
        if (!labelDrawn || !shortcutDrawn) {
            clashes.push_back(name + ": label or shortcut not drawn where measured");
        }
    }
    menu->hide();
    QApplication::processEvents();
    return clashes;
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

// A second of silence at 8 kHz, mono, 16-bit PCM: a WAV to edit alone.
std::vector<std::uint8_t> SilentWav() {
    std::vector<std::uint8_t> wav = {'R', 'I', 'F',  'F',  0x64, 0x3e, 0,    0,    'W',  'A', 'V',
                                     'E', 'f', 'm',  't',  ' ',  16,   0,    0,    0,    1,   0,
                                     1,   0,   0x40, 0x1f, 0,    0,    0x80, 0x3e, 0,    0,   2,
                                     0,   16,  0,    'd',  'a',  't',  'a',  0x80, 0x3e, 0,   0};
    wav.resize(wav.size() + 16000);
    return wav;
}

TEST_P(WindowTexts, EveryDialogShowsItsWholeTexts) {
    const std::vector<std::pair<const char*, std::function<std::unique_ptr<QWidget>()>>> windows = {
        {"About", [] { return std::make_unique<CAboutDialog>(); }},
        {"Properties",
         [] {
             return std::make_unique<CPropertiesDialog>(PropertyTexts::Format(1334, 4000000, 3000000, 255));
         }},
        {"Emoticon Creator", [] { return std::make_unique<CEmoticonDialog>(); }},
        {"Clip editor",
         [] {
             return std::make_unique<ClipEditorDialog>(test::FakeClipPreview::Make(),
                                                       QStringLiteral("clip.mp4"), ImportSettings{}, true);
         }},
        {"Clip editor with a separate sound",
         [] {
             auto editor = std::make_unique<ClipEditorDialog>(
                 test::FakeClipPreview::Make(), QStringLiteral("clip.mp4"), ImportSettings{}, true);
             for (QCheckBox* box : editor->findChildren<QCheckBox*>()) {
                 if (box->text() == QStringLiteral("Separate sou&nd")) {
                     box->setChecked(true);
                 }
             }
             editor->SetSoundSource(44100, 2);
             editor->SetMeasuredLoudness(-23.4);
             return editor;
         }},
        {"Sound editor",
         [] {
             auto editor = std::make_unique<ClipEditorDialog>(
                 SoundPreview::Make(SilentWav(), {}), QStringLiteral("sound.wav"), ImportSettings{}, true);
             editor->SetSoundSource(8000, 1);
             editor->SetMeasuredLoudness(-23.4);
             return editor;
         }},
        {"Open",
         [] {
             return std::make_unique<CMyDialog>(nullptr, QStringLiteral("Zandro Gesture (*.zrb)|*.zrb||"),
                                                "zrb");
         }},
    };
    for (const auto& [name, make] : windows) {
        const std::unique_ptr<QWidget> window = make();
        window->show();
        for (const std::string& text : ClippedTexts(window.get())) {
            ADD_FAILURE() << name << ": " << text;
        }
        // The window manager's title font is not known: the title in the application's font, bold,
        // needs to fit between three title bar buttons, each about a line high, on either side.
        QFont bold = window->font();
        bold.setBold(true);
        const QFontMetrics metrics(bold);
        const QString title = window->windowTitle();
        EXPECT_FALSE(title.isEmpty()) << name;
        EXPECT_GE(window->width(), metrics.horizontalAdvance(title) + 6 * metrics.height())
            << name << ": the title \"" << title.toStdString() << "\" is cut";
    }
}

// The main window with a gesture open in it: its menus, toolbar, status bar and the gesture form.
TEST_P(WindowTexts, TheMainWindowAndAGestureShowTheirWholeTexts) {
    test::AppHarness h;
    ASSERT_TRUE(h.Start({h.MakePackage("g.zrb")}));
    CMainFrame* frame = h.app().MainFrame();
    QApplication::processEvents();
    ASSERT_NE(frame->CurrentFrame(), nullptr);
    for (const std::string& text : ClippedTexts(frame)) {
        ADD_FAILURE() << "main window: " << text;
    }
}

// Every drop-down menu of both menu bars, owner-drawn in the desktop's font: each label and its
// shortcut are drawn apart, and within the item.
TEST_P(WindowTexts, EveryMenuShowsItsLabelsApartFromTheirShortcuts) {
    test::AppHarness h;
    ASSERT_TRUE(h.Start({h.MakePackage("g.zrb")}));
    CMainFrame* frame = h.app().MainFrame();
    QApplication::processEvents();
    for (const std::vector<QMenu*>* menus : {&frame->MainMenus(), &frame->GestureMenus()}) {
        ASSERT_FALSE(menus->empty());
        for (QMenu* menu : *menus) {
            for (const std::string& clash : MenuTextClashes(menu)) {
                ADD_FAILURE() << clash;
            }
        }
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

#pragma once

#include <string>

#include <QAction>
#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QMainWindow>
#include <QMenu>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QToolBar>

#include "menus/FlatMenu.h"
#include "menus/HlsColor.h"
#include "menus/SystemColors.h"

namespace korvel::test {

/// A main window with a toolbar and one drop-down menu sharing commands with it, in the classic
/// system colours (face 212, 208, 200; highlight 10, 36, 106; black text), so that the flat
/// style's colours are the ones worked out by hand.
class FlatMenuFixture {
public:
    static constexpr ColorRef kFace = Rgb(212, 208, 200);
    static constexpr ColorRef kHighlight = Rgb(10, 36, 106);
    static constexpr ColorRef kText = Rgb(0, 0, 0);
    static constexpr ColorRef kImageColumn = Rgb(219, 216, 210);
    static constexpr ColorRef kTextArea = Rgb(243, 242, 240);
    static constexpr ColorRef kSelectedFill = Rgb(173, 185, 216);
    static constexpr ColorRef kSeparator = Rgb(178, 171, 157); // also the text of disabled items
    static constexpr ColorRef kCheckFillSelected = Rgb(115, 138, 196);
    static constexpr ColorRef kShadow = Rgb(128, 144, 183);
    /// The picture's colour: the 20 x 20 button pictures are clear but for a block at 4..9, 4..9.
    static constexpr ColorRef kPicture = Rgb(255, 0, 0);
    static constexpr int kBlockFirst = 4;
    static constexpr int kBlockLast = 9;

    FlatMenuFixture() {
        QPalette palette = QApplication::palette();
        palette.setColor(QPalette::Button, ToQColor(kFace));
        palette.setColor(QPalette::Highlight, ToQColor(kHighlight));
        palette.setColor(QPalette::Text, ToQColor(kText));
        palette.setColor(QPalette::Window, ToQColor(kFace));
        frame.setPalette(palette);
        toolbar = new QToolBar(&frame);
        toolbar->setIconSize(QSize(20, 20));
        frame.addToolBar(toolbar);
        menu = new QMenu(&frame);
        menu->setPalette(palette);
    }

    /// A command in the menu, with a toolbar button (which shows the picture) when @p button.
    QAction* AddCommand(int id, const QString& text, bool button = false) {
        auto* action = new QAction(text, &frame);
        action->setProperty("korvelCommand", id);
        if (button) {
            action->setIcon(BlockIcon());
            toolbar->addAction(action);
        }
        menu->addAction(action);
        return action;
    }

    static QIcon BlockIcon() {
        QImage image(20, 20, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.fillRect(QRect(QPoint(kBlockFirst, kBlockFirst), QPoint(kBlockLast, kBlockLast)),
                         ToQColor(kPicture));
        painter.end();
        return QIcon(QPixmap::fromImage(image));
    }

    /// Opens the menu (which takes its items over) and lets it paint.
    void Open() {
        InstallFlatMenu(menu, &frame);
        menu->popup(QPoint(50, 50));
        QApplication::processEvents();
    }

    /// The open menu as it is painted now, with @p selected under the cursor (or none).
    QImage Grab(QAction* selected = nullptr) {
        menu->setActiveAction(selected);
        QApplication::processEvents();
        return menu->grab().toImage();
    }

    /// The colour at (@p x, @p y) of @p action's item.
    ColorRef PixelOf(const QImage& image, QAction* action, int x, int y) const {
        const QPoint at = menu->actionGeometry(action).topLeft() + QPoint(x, y);
        return ToColorRef(QColor(image.pixel(at)));
    }

    QMainWindow frame;
    QToolBar* toolbar = nullptr;
    QMenu* menu = nullptr;
};

inline std::string Describe(ColorRef colour) {
    return "(" + std::to_string(RedOf(colour)) + ", " + std::to_string(GreenOf(colour)) + ", " +
           std::to_string(BlueOf(colour)) + ")";
}

} // namespace korvel::test

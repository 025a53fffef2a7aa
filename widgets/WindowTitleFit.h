#pragma once

class QWidget;

namespace korvel {

/// The window manager draws a window's title in a title bar of its own, beside the window's icon
/// and buttons, and cuts a title that does not fit ("Em... tor"). Its font is not known to the
/// program: the title's width is estimated in the application's font, bold, as title bars
/// commonly draw it. Many title bars centre the title over the whole bar, with the icon on one
/// side and three buttons (minimise, maximise, close) on the other: the title then needs the
/// room of three buttons on either side.
class WindowTitleFit {
public:
    /// The width @p window needs for its title.
    static int NeededWidth(const QWidget* window);

    /// Widens the fixed-size @p dialog as far as its title needs, when it is narrower, and moves
    /// its controls over so that what they paint stands in the middle (never to the left).
    static void WidenDialog(QWidget* dialog);
};

} // namespace korvel

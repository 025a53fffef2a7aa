#pragma once

#include <QObject>

class QWindow;

namespace korvel {

/// For the end-to-end tests: when KORVEL_FOCUS_TRACE names a file, every change of the window
/// that has the program's keyboard focus appends a line "PID<TAB>ID<TAB>KIND" to it. ID is the
/// window's native id (on X11 the id xdotool knows it by), KIND is `popup` for a menu, a list of
/// completions or another popup, which holds the keyboard while it is open, `window` for any
/// other window, and the line is "PID<TAB>0<TAB>none" once no window of the program has it.
/// The window system's focus can be on a window before the program has taken it, and the
/// program may move it itself (to a dialog that blocks the window, back to the main window when
/// a menu closes), so a test presses keys only once this trace names the window it means them
/// for.
class FocusWindowTrace : public QObject {
    Q_OBJECT
public:
    /// Starts tracing on the application when the variable is set; otherwise does nothing.
    static void Install();

    /// The line written for @p window (null: none of the program's windows).
    static QString Line(const QWindow* window);

private:
    FocusWindowTrace();
};

} // namespace korvel

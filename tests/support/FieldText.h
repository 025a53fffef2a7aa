#pragma once

#include <QLineEdit>
#include <QPoint>

namespace korvel::test {

/// Whether @p edit, as painted, shows its text from the first character on (a field scrolls its
/// text to the cursor as it paints).
inline bool ShowsTextFromStart(QLineEdit& edit) {
    edit.grab();
    return edit.cursorPositionAt(QPoint(1, edit.height() / 2)) == 0;
}

} // namespace korvel::test

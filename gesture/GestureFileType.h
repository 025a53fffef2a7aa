#pragma once

#include <QCoreApplication>
#include <QString>

namespace korvel {

/// The gesture package as a file type, as the program's dialogs and messages name it: the file
/// dialogs' filter and suffix, and the title of every message box about a gesture.
class GestureFileType {
public:
    /// The filter of the package file dialogs, in the "description|pattern||" notation.
    static QString Filter() {
        return QCoreApplication::translate("GestureFileType", "Zandro Gesture (*.zrb)|*.zrb||");
    }
    /// The suffix a save dialog adds when the user types none, without its dot.
    static QString Suffix() { return QStringLiteral("zrb"); }
    /// The name a save dialog proposes for a gesture titled @p title ("Gest1" gives "Gest1.zrb").
    static QString FileNameFor(const QString& title) { return title + QLatin1Char('.') + Suffix(); }
    /// The title of the document's and the gesture form's message boxes.
    static QString MessageTitle() { return QCoreApplication::translate("GestureFileType", "Korvel"); }
};

} // namespace korvel

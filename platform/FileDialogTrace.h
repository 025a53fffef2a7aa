#pragma once

#include <QObject>
#include <QSet>
#include <QString>

class QAbstractItemView;
class QFileDialog;

namespace korvel {

/// Which files a file dialog lists, for the end-to-end tests: the screen cannot tell them which
/// names the dialog's list holds under each of its file types. Each line goes to the trace that
/// KORVEL_LISTING_TRACE names:
///
///     TITLE <tab> lists FOLDER <tab> FILE TYPE <tab> NAME <tab> NAME ...
///
/// written once the dialog's folder has loaded, and again whenever what it lists, its folder or
/// its file type changes. Folders end with a slash; the names are in the order of their
/// characters. Only Qt's own dialog is followed (a native one lists nothing the program can see).
class FileDialogTrace final : public QObject {
public:
    /// Whether the trace is asked for; without it no FileDialogTrace need be made.
    static bool Wanted();
    /// Follows @p dialog, which must outlive this.
    explicit FileDialogTrace(QFileDialog& dialog);

private:
    void Schedule();
    void Write();

    QFileDialog& m_dialog;
    QAbstractItemView* m_pView = nullptr; ///< the dialog's list of files
    QSet<QString> m_loaded;               ///< the folders the dialog has read whole
    QString m_strLast;                    ///< the line written last
    bool m_bScheduled = false;
};

} // namespace korvel

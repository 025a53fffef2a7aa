#include "platform/DesktopPrompts.h"

#include <optional>

#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QMessageBox>
#include <QTimer>
#include <QTreeView>

#include "platform/FileDialogTrace.h"
#include "platform/FileName.h"
#include "platform/TraceFile.h"

namespace korvel {

namespace {

QMessageBox::Icon ToQt(UserPrompts::Icon icon) {
    switch (icon) {
    case UserPrompts::Icon::Error:
        return QMessageBox::Critical;
    case UserPrompts::Icon::Warning:
        return QMessageBox::Warning;
    case UserPrompts::Icon::Information:
        break;
    }
    return QMessageBox::Information;
}

// KORVEL_PROMPT_TRACE names a file that gets one line per message box shown (title, tab, text),
// and two per file dialog: the end-to-end tests read what the program said and asked there,
// which the screen cannot tell them.
void Trace(const QString& title, const QString& text) {
    TraceFile::Append("KORVEL_PROMPT_TRACE", title + QLatin1Char('\t') + text);
}

// Runs a message box modally, on top and with the keyboard: shown as another of the program's
// windows closes, or over one, a window manager does not always raise it and make it active, and
// the message would wait unseen behind the window it is about.
int RunOnTop(QMessageBox& box) {
    QTimer::singleShot(0, &box, [&box] {
        box.raise();
        box.activateWindow();
    });
    return box.exec();
}

// The program's dialogs for files: their patterns match names in any case ("PHOTO.JPG" is a
// picture too), which Qt's own dialog does only without QDir::CaseSensitive among its filters.
// The detail view's size, type and date columns are as wide as what they show once a folder is
// read: Qt sizes them for sample texts, narrower than "31.5 KiB" or "PNG Image" in many fonts.
void Prepare(QFileDialog& dialog) {
    dialog.setFilter(dialog.filter() & ~QDir::CaseSensitive);
    auto* details = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    auto* files = dialog.findChild<QFileSystemModel*>();
    if (details && files) {
        QObject::connect(files, &QFileSystemModel::directoryLoaded, details, [details] {
            for (int column = 1; column < details->header()->count(); ++column) {
                details->resizeColumnToContents(column);
            }
        });
    }
}

// Runs a file dialog and answers the file chosen, or nothing. The trace gets a line when it is
// shown (its file types) and one when it is answered (the file chosen, or nothing).
std::filesystem::path ChosenFile(QFileDialog& dialog) {
    Trace(dialog.windowTitle(),
          QStringLiteral("file types ") + dialog.nameFilters().join(QStringLiteral(";;")));
    std::optional<FileDialogTrace> listing;
    if (FileDialogTrace::Wanted()) {
        listing.emplace(dialog);
    }
    // Qt's dialog spells a name that is not UTF-8 lossily: the file's own bytes are found again.
    std::filesystem::path chosen = dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()
                                       ? PathFromQt(dialog.selectedFiles().first())
                                       : std::filesystem::path();
    Trace(dialog.windowTitle(), QStringLiteral("chose ") + FileNameFromPath(chosen));
    return chosen;
}

} // namespace

void DesktopPrompts::ShowMessage(Icon icon, const QString& title, const QString& text,
                                 const QString& details) {
    Trace(title, text);
    QMessageBox box(ToQt(icon), title, text, QMessageBox::Ok);
    if (!details.isEmpty()) {
        box.setInformativeText(details);
    }
    RunOnTop(box);
}

UserPrompts::Answer DesktopPrompts::AskYesNoCancel(const QString& title, const QString& text) {
    Trace(title, text);
    QMessageBox box(QMessageBox::Warning, title, text,
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::Cancel);
    switch (RunOnTop(box)) {
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    default:
        return Answer::Cancel;
    }
}

bool DesktopPrompts::AskYesNo(const QString& title, const QString& text) {
    Trace(title, text);
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No);
    box.setDefaultButton(QMessageBox::Yes);
    return RunOnTop(box) == QMessageBox::Yes;
}

std::filesystem::path DesktopPrompts::GetSaveFileName(QWidget* owner, const QString& defaultName,
                                                      const QString& filter, const QString& defaultSuffix) {
    QFileDialog dialog(owner, QString(), QString(), QtFilter(filter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(defaultSuffix);
    dialog.selectFile(defaultName);
    Prepare(dialog);
    return ChosenFile(dialog);
}

std::filesystem::path DesktopPrompts::GetOpenFileName(QWidget* owner, const QString& filter,
                                                      const QString& defaultSuffix) {
    QFileDialog dialog(owner, QString(), QString(), QtFilter(filter));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(defaultSuffix);
    Prepare(dialog);
    return ChosenFile(dialog);
}

int DesktopPrompts::RunDialog(QDialog& dialog) {
    return dialog.exec();
}

} // namespace korvel

#include "platform/FileDialogTrace.h"

#include <algorithm>
#include <cstdlib>

#include <QAbstractItemView>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QListView>
#include <QStringList>
#include <QTimer>

#include "platform/TraceFile.h"

namespace korvel {

namespace {

constexpr const char* kVariable = "KORVEL_LISTING_TRACE";

// One spelling of a folder for the folder the dialog is in and the ones its model has read.
QString SameFolder(const QString& path) {
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(QFileInfo(path).absoluteFilePath()) : canonical;
}

} // namespace

bool FileDialogTrace::Wanted() {
    const char* path = std::getenv(kVariable);
    return path && *path;
}

FileDialogTrace::FileDialogTrace(QFileDialog& dialog) : m_dialog(dialog) {
    // Qt's dialog shows its files in a list view named "listView" over a file system model.
    m_pView = dialog.findChild<QListView*>(QStringLiteral("listView"));
    auto* files = dialog.findChild<QFileSystemModel*>();
    if (!m_pView || !m_pView->model() || !files) {
        return;
    }
    // The model reads a folder on a thread of its own; what the list holds is settled when it
    // says the folder is loaded, and after each change the list then sees (another file type
    // filters the folder again, and sorts it, on a later turn of the event loop).
    connect(files, &QFileSystemModel::directoryLoaded, this, [this](const QString& folder) {
        m_loaded.insert(SameFolder(folder));
        Schedule();
    });
    QAbstractItemModel* model = m_pView->model();
    connect(model, &QAbstractItemModel::rowsInserted, this, &FileDialogTrace::Schedule);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &FileDialogTrace::Schedule);
    connect(model, &QAbstractItemModel::layoutChanged, this, &FileDialogTrace::Schedule);
    connect(model, &QAbstractItemModel::modelReset, this, &FileDialogTrace::Schedule);
    connect(&dialog, &QFileDialog::directoryEntered, this, &FileDialogTrace::Schedule);
}

void FileDialogTrace::Schedule() {
    if (!m_bScheduled) {
        m_bScheduled = true;
        QTimer::singleShot(0, this, &FileDialogTrace::Write);
    }
}

void FileDialogTrace::Write() {
    m_bScheduled = false;
    const QString folder = SameFolder(m_dialog.directory().absolutePath());
    if (!m_loaded.contains(folder)) {
        return;
    }
    const QAbstractItemModel* model = m_pView->model();
    const auto* files = qobject_cast<const QFileSystemModel*>(model);
    const QModelIndex root = m_pView->rootIndex();
    QStringList names;
    for (int row = 0; row < model->rowCount(root); ++row) {
        const QModelIndex index = model->index(row, 0, root);
        QString name = index.data(QFileSystemModel::FileNameRole).toString();
        if (files && files->isDir(index)) {
            name += QLatin1Char('/');
        }
        names << name;
    }
    std::sort(names.begin(), names.end());
    QStringList fields = {m_dialog.windowTitle(), QStringLiteral("lists ") + folder,
                          m_dialog.selectedNameFilter()};
    fields += names;
    const QString line = fields.join(QLatin1Char('\t'));
    if (line != m_strLast) {
        m_strLast = line;
        TraceFile::Append(kVariable, line);
    }
}

} // namespace korvel

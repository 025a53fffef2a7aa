/*
 * Keeps a list of paths in memory, newest first, and copies it to the numbered keys File1, File2
 * and so on in one settings group. The keys are read once, at construction; after that a change
 * edits the list and starts a zero-interval timer, whose timeout writes every slot again. A stored
 * value's type, bytes or text, tells the reader how to turn it back into a path.
 */
#include "app/RecentFileList.h"

#include <string>

#include <QDir>
#include <QSettings>
#include <QVariant>

#include "platform/FileName.h"
#include "platform/ProgramSettings.h"

namespace korvel {

namespace {

const QString kGroup = QStringLiteral("Recent File List");

// A path is kept as text, as it always was; a name that is not UTF-8 cannot be text in the
// settings file, and is kept as its bytes instead.
QVariant StoredPath(const QString& path) {
    const std::string bytes = FileNameToPath(path).native();
    // Text is chosen only if decoding the bytes gives this same string back; malformed UTF-8
    // decodes to replacement characters.
    if (QString::fromUtf8(bytes.data(), qsizetype(bytes.size())) == path) {
        return path;
    }
    return QByteArray::fromStdString(bytes);
}

QString PathFromStore(const QVariant& value) {
    if (value.typeId() == QMetaType::QByteArray) {
        const QByteArray bytes = value.toByteArray();
        return FileNameFromBytes(std::string_view(bytes.constData(), std::size_t(bytes.size())));
    }
    return value.toString();
}

} // namespace

RecentFileList::RecentFileList(int size) : m_nSize(size) {
    m_saveTimer.setSingleShot(true);
    m_saveTimer.setInterval(0);
    QObject::connect(&m_saveTimer, &QTimer::timeout, [this] { Save(); });
    QSettings settings = ProgramSettings();
    settings.beginGroup(kGroup);
    for (int i = 1; i <= m_nSize; ++i) {
        const QString path = PathFromStore(settings.value(QStringLiteral("File%1").arg(i)));
        // Gaps and duplicates are skipped, so with only File1 and File3 set, File3 loads as the
        // second entry.
        if (!path.isEmpty() && !m_paths.contains(path)) {
            m_paths << path;
        }
    }
}

RecentFileList::~RecentFileList() {
    if (m_saveTimer.isActive()) {
        Save();
    }
}

void RecentFileList::Add(const QString& path) {
    m_paths.removeAll(path);
    m_paths.prepend(path);
    while (m_paths.size() > m_nSize) {
        m_paths.removeLast();
    }
    SaveSoon();
}

void RecentFileList::Remove(const QString& path) {
    if (m_paths.removeAll(path) > 0) {
        SaveSoon();
    }
}

QString RecentFileList::MenuText(int index) const {
    QString path = QDir::toNativeSeparators(m_paths.value(index));
    const QString home = QDir::homePath();
    // The added slash keeps siblings out: with home /home/u, /home/u/a becomes ~/a but /home/u2/a
    // stays whole.
    if (!home.isEmpty() && path.startsWith(home + QLatin1Char('/'))) {
        path = QLatin1Char('~') + path.mid(home.size());
    }
    path.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return QStringLiteral("&%1 %2").arg(index + 1).arg(path);
}

void RecentFileList::SaveSoon() {
    m_saveTimer.start();
}

void RecentFileList::Save() const {
    QSettings settings = ProgramSettingsForChange();
    settings.beginGroup(kGroup);
    for (int i = 1; i <= m_nSize; ++i) {
        const QString key = QStringLiteral("File%1").arg(i);
        if (i <= m_paths.size()) {
            settings.setValue(key, StoredPath(m_paths[i - 1]));
        } else {
            // Slots past the end are cleared, or dropped paths would return at the next start:
            // with size 4 and two paths, File3 and File4 go.
            settings.remove(key);
        }
    }
}

} // namespace korvel

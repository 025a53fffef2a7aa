#include "app/RecentFileList.h"

#include <QDir>
#include <QSettings>

#include "platform/ProgramSettings.h"

namespace korvel {

namespace {

const QString kGroup = QStringLiteral("Recent File List");

} // namespace

RecentFileList::RecentFileList(int size) : m_nSize(size) {
    QSettings settings = ProgramSettings();
    settings.beginGroup(kGroup);
    for (int i = 1; i <= m_nSize; ++i) {
        const QString path = settings.value(QStringLiteral("File%1").arg(i)).toString();
        if (!path.isEmpty() && !m_paths.contains(path)) {
            m_paths << path;
        }
    }
}

void RecentFileList::Add(const QString& path) {
    m_paths.removeAll(path);
    m_paths.prepend(path);
    while (m_paths.size() > m_nSize) {
        m_paths.removeLast();
    }
    Save();
}

void RecentFileList::Remove(const QString& path) {
    if (m_paths.removeAll(path) > 0) {
        Save();
    }
}

QString RecentFileList::MenuText(int index) const {
    QString path = QDir::toNativeSeparators(m_paths.value(index));
    const QString home = QDir::homePath();
    if (!home.isEmpty() && path.startsWith(home + QLatin1Char('/'))) {
        path = QLatin1Char('~') + path.mid(home.size());
    }
    path.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return QStringLiteral("&%1 %2").arg(index + 1).arg(path);
}

void RecentFileList::Save() const {
    QSettings settings = ProgramSettings();
    settings.beginGroup(kGroup);
    for (int i = 1; i <= m_nSize; ++i) {
        const QString key = QStringLiteral("File%1").arg(i);
        if (i <= m_paths.size()) {
            settings.setValue(key, m_paths[i - 1]);
        } else {
            settings.remove(key);
        }
    }
}

} // namespace korvel

/*
 * Keeps a bounded list of file paths in memory, newest first, and mirrors it to numbered settings
 * entries. The constructor loads the entries; later changes alter the vector at once and start a
 * zero-interval timer whose timeout writes the whole list back. Paths pass through a pair of
 * conversions that must stay inverse to each other.
 */
#include "app/RecentFileList.h"

#include <algorithm>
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
QVariant StoredPath(const std::filesystem::path& path) {
    const std::string& bytes = path.native();
    const QString text = QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
    // Only a name that survives the round trip through text is stored as text; otherwise the
    // value's type tells PathFromStore to take the bytes unchanged.
    if (FileNameToPath(text) == path) {
        return text;
    }
    return QByteArray::fromStdString(bytes);
}

std::filesystem::path PathFromStore(const QVariant& value) {
    if (value.typeId() == QMetaType::QByteArray) {
        const QByteArray bytes = value.toByteArray();
        return std::filesystem::path(std::string(bytes.constData(), std::size_t(bytes.size())));
    }
    return FileNameToPath(value.toString());
}

} // namespace

RecentFileList::RecentFileList(int size) : m_nSize(size) {
    m_saveTimer.setSingleShot(true);
    m_saveTimer.setInterval(0);
    QObject::connect(&m_saveTimer, &QTimer::timeout, [this] { Save(); });
    QSettings settings = ProgramSettings();
    settings.beginGroup(kGroup);
    for (int i = 1; i <= m_nSize; ++i) {
        std::filesystem::path path = PathFromStore(settings.value(QStringLiteral("File%1").arg(i)));
        // Empty entries are skipped and the first of any duplicates wins, so gaps in the numbering
        // close up.
        if (!path.empty() && std::find(m_paths.begin(), m_paths.end(), path) == m_paths.end()) {
            m_paths.push_back(std::move(path));
        }
    }
}

RecentFileList::~RecentFileList() {
    // An active timer means a change not yet written.
    if (m_saveTimer.isActive()) {
        Save();
    }
}

void RecentFileList::Add(const std::filesystem::path& path) {
    std::erase(m_paths, path);
    m_paths.insert(m_paths.begin(), path);
    if (m_paths.size() > std::size_t(m_nSize)) {
        m_paths.resize(std::size_t(m_nSize));
    }
    SaveSoon();
}

void RecentFileList::Remove(const std::filesystem::path& path) {
    if (std::erase(m_paths, path) > 0) {
        SaveSoon();
    }
}

QString RecentFileList::MenuText(int index) const {
    const auto at = std::size_t(index);
    QString path = QDir::toNativeSeparators(at < m_paths.size() ? FileNameFromPath(m_paths[at]) : QString());
    const QString home = QDir::homePath();
    // The added slash keeps a home of /home/u from matching /home/u2.
    if (!home.isEmpty() && path.startsWith(home + QLatin1Char('/'))) {
        path = QLatin1Char('~') + path.mid(home.size());
    }
    path.replace(QLatin1Char('&'), QStringLiteral("&&"));
    // The path goes in last, so a "%1" inside it is not substituted. Index 0 with /home/u/a&b
    // gives "&1 ~/a&&b".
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
        if (std::size_t(i) <= m_paths.size()) {
            settings.setValue(key, StoredPath(m_paths[std::size_t(i) - 1]));
        } else {
            // Clears entries beyond a shortened list, which would otherwise return at the next
            // load.
            settings.remove(key);
        }
    }
}

} // namespace korvel

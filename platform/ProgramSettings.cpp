#include "platform/ProgramSettings.h"

#include <chrono>

#include <QCoreApplication>
#include <QLockFile>

namespace korvel {

namespace {

// The name the settings, and the folders Qt makes for the program, are filed under.
QString ProgramName() {
    return QStringLiteral("Korvel");
}

// A lock file whose holder still runs is held (QLockFile takes flock on it the moment it makes
// it); one that nobody holds and that is older than this was left behind.
constexpr std::chrono::milliseconds kAbandonedAfter{100};
// How long a lock file too young to tell, or held, is waited for before it is left to Qt.
constexpr std::chrono::milliseconds kAbandonWait{300};

} // namespace

QSettings ProgramSettings() {
    return QSettings(ProgramName(), ProgramName());
}

QSettings ProgramSettingsForChange() {
    RemoveAbandonedLock(ProgramSettings().fileName() + QStringLiteral(".lock"));
    return ProgramSettings();
}

void RemoveAbandonedLock(const QString& lockFile) {
    // Qt's own lock with a short stale time: a stale lock file is removed only while its flock
    // can be had, so a program that holds the lock keeps it, however long it takes. An empty
    // lock file (its program killed before it wrote who it was) Qt itself would take for stale
    // only after 30 s.
    QLockFile probe(lockFile);
    probe.setStaleLockTime(kAbandonedAfter);
    if (probe.tryLock(kAbandonWait)) {
        probe.unlock();
    }
}

void SetProgramNames() {
    QCoreApplication::setOrganizationName(ProgramName());
    QCoreApplication::setApplicationName(ProgramName());
}

} // namespace korvel

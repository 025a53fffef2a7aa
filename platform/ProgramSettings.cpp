#include "platform/ProgramSettings.h"

#include <chrono>

#include <QCoreApplication>
#include <QFile>
#include <QLockFile>
#include <QStringList>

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
// How many of Qt's removal locks, each beside the one it guards, are looked for behind a lock file.
constexpr qsizetype kRemovalLockDepth = 3;

} // namespace

QSettings ProgramSettings() {
    return QSettings(ProgramName(), ProgramName());
}

QSettings ProgramSettingsForChange() {
    RemoveAbandonedLock(ProgramSettings().fileName() + QStringLiteral(".lock"));
    return ProgramSettings();
}

void RemoveAbandonedLock(const QString& lockFile) {
    // Qt removes a stale lock file only while it holds a second lock of the same kind beside it,
    // "<lock>.rmlock" (and that one's removal "<lock>.rmlock.rmlock"). A program killed while it
    // removed a stale lock leaves its removal lock behind, empty when the kill came before it
    // wrote who it was, and Qt would not remove the lock it guards until that was 30 s old. So
    // the removal locks left behind go first, each before the one it guards.
    QStringList chain{lockFile};
    while (chain.size() <= kRemovalLockDepth && QFile::exists(chain.last() + QStringLiteral(".rmlock"))) {
        chain << chain.last() + QStringLiteral(".rmlock");
    }
    for (auto file = chain.crbegin(); file != chain.crend(); ++file) {
        // Qt's own lock with a short stale time: a stale lock file is removed only while its
        // flock can be had, so a program that holds the lock keeps it, however long it takes. An
        // empty lock file (its program killed before it wrote who it was) Qt itself would take
        // for stale only after 30 s.
        QLockFile probe(*file);
        probe.setStaleLockTime(kAbandonedAfter);
        if (probe.tryLock(kAbandonWait)) {
            probe.unlock();
        }
    }
}

void SetProgramNames() {
    QCoreApplication::setOrganizationName(ProgramName());
    QCoreApplication::setApplicationName(ProgramName());
}

} // namespace korvel

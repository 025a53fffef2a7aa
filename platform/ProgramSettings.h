#pragma once

#include <QSettings>

namespace korvel {

/// The program's per-user settings, under the key "Korvel" (~/.config/Korvel/Korvel.conf): the
/// recent-file list, the web site address and the package text encoding. Everything that reads
/// or writes a setting opens them here.
QSettings ProgramSettings();

/// ProgramSettings, for a change to them. Saving a change takes Qt's lock on the settings file,
/// and a lock left behind by a program that was killed while it saved would stop this thread
/// until the lock file was 30 s old; such a lock is removed first (see RemoveAbandonedLock).
QSettings ProgramSettingsForChange();

/// Removes the lock file @p lockFile of a Qt lock (QLockFile, as settings are saved under) when
/// no process holds it and it is older than the moment between a lock file's making and its
/// locking; a held lock is waited for a moment, then left as it is. The same goes for the locks
/// Qt takes beside it while it removes a stale one (`<lockFile>.rmlock`, a few deep), which a
/// program killed just then leaves behind.
void RemoveAbandonedLock(const QString& lockFile);

/// Gives the application object the same organisation and application name, "Korvel", so what
/// Qt files under the program's name (settings opened without names, cache and data folders)
/// lands beside these settings. Every executable calls it once after making its application.
void SetProgramNames();

} // namespace korvel

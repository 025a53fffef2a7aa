#pragma once

#include <QSettings>

namespace korvel {

/// The program's per-user settings, under the key "Korvel" (~/.config/Korvel/Korvel.conf): the
/// recent-file list, the web site address and the package text encoding. Everything that reads
/// or writes a setting opens them here.
QSettings ProgramSettings();

/// Gives the application object the same organisation and application name, "Korvel", so what
/// Qt files under the program's name (settings opened without names, cache and data folders)
/// lands beside these settings. Every executable calls it once after making its application.
void SetProgramNames();

} // namespace korvel

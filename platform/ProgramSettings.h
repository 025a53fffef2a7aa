#pragma once

#include <QSettings>

namespace korvel {

/// The program's per-user settings, under the key "Korvel" (~/.config/Korvel/Korvel.conf): the
/// recent-file list, the web site address and the package text encoding. Everything that reads
/// or writes a setting opens them here.
QSettings ProgramSettings();

} // namespace korvel

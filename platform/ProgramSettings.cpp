#include "platform/ProgramSettings.h"

#include <QCoreApplication>

namespace korvel {

namespace {

// The name the settings, and the folders Qt makes for the program, are filed under.
QString ProgramName() {
    return QStringLiteral("Korvel");
}

} // namespace

QSettings ProgramSettings() {
    return QSettings(ProgramName(), ProgramName());
}

void SetProgramNames() {
    QCoreApplication::setOrganizationName(ProgramName());
    QCoreApplication::setApplicationName(ProgramName());
}

} // namespace korvel

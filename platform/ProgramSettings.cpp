#include "platform/ProgramSettings.h"

namespace korvel {

QSettings ProgramSettings() {
    return QSettings(QStringLiteral("Korvel"), QStringLiteral("Korvel"));
}

} // namespace korvel

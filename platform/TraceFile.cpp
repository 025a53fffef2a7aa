#include "platform/TraceFile.h"

#include <cstdlib>

#include <QFile>
#include <QTextStream>

namespace korvel {

void TraceFile::Append(const char* variable, const QString& line) {
    const char* path = std::getenv(variable);
    if (!path || !*path) {
        return;
    }
    QFile file(QFile::decodeName(path));
    // One write of the whole line: several programs may append to one trace at once.
    if (file.open(QIODevice::Append | QIODevice::Text)) {
        QTextStream(&file) << line << '\n';
    }
}

} // namespace korvel

#include "platform/UserPrompts.h"

#include <QStringList>

#include "platform/DesktopPrompts.h"

namespace korvel {

namespace {

UserPrompts* g_pInstalled = nullptr;

} // namespace

UserPrompts& UserPrompts::Current() {
    static DesktopPrompts desktop;
    return g_pInstalled ? *g_pInstalled : desktop;
}

void UserPrompts::Install(UserPrompts* prompts) {
    g_pInstalled = prompts;
}

QString UserPrompts::QtFilter(const QString& filter) {
    // Description and pattern alternate, separated by bars; the list ends with two bars.
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        if (!parts[i].isEmpty()) {
            filters << parts[i];
        }
    }
    return filters.join(QStringLiteral(";;"));
}

} // namespace korvel

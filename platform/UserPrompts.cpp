#include "platform/UserPrompts.h"

#include <QCoreApplication>
#include <QRegularExpression>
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
    // Description and patterns alternate, separated by bars, the patterns by semicolons; the
    // list ends with two bars.
    static const QRegularExpression trailingList(QStringLiteral("\\s*\\([^()]*\\)\\s*$"));
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts[i];
        if (description.isEmpty()) {
            continue;
        }
        QStringList patterns;
        for (const QString& pattern : parts[i + 1].split(QLatin1Char(';'))) {
            if (!pattern.trimmed().isEmpty()) {
                patterns << pattern.trimmed();
            }
        }
        if (!patterns.isEmpty()) {
            description.remove(trailingList);
            description += QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
        }
        filters << description;
    }
    return filters.join(QStringLiteral(";;"));
}

QString UserPrompts::FilterEntry(const QString& description, const QStringList& suffixes) {
    QStringList patterns;
    for (const QString& suffix : suffixes) {
        patterns << QStringLiteral("*.") + suffix;
    }
    const QString list = patterns.join(QLatin1Char(';'));
    return description + QStringLiteral(" (") + list + QStringLiteral(")|") + list + QLatin1Char('|');
}

QString UserPrompts::AllFilesEntry() {
    return QCoreApplication::translate("UserPrompts", "All Files") + QStringLiteral(" (*)|*|");
}

} // namespace korvel

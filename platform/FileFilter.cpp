/*
 * Converts file dialog filters between three forms: the bar-separated notation, a list of entries,
 * and the string Qt's dialogs take. FromNotation parses into entries, Add and AddAllFiles append
 * to them in the order they will be shown, and Notation and QtForm write them out again. Entries
 * keep description and patterns apart, so each writer adds its own parentheses and separators.
 */
#include "platform/FileFilter.h"

#include <QCoreApplication>
#include <QRegularExpression>

namespace korvel {

FileFilter FileFilter::FromNotation(const QString& notation) {
    // Description and patterns alternate, separated by bars, the patterns by semicolons; the
    // list ends with two bars. A description's own list of patterns gives way to the entry's.
    static const QRegularExpression trailingList(QStringLiteral("\\s*\\([^()]*\\)\\s*$"));
    const QStringList parts = notation.split(QLatin1Char('|'));
    FileFilter filter;
    // Steps over pairs: "A (*.a)|*.a||" splits into "A (*.a)", "*.a", "" and "", so the closing
    // bars make a pair with an empty description, which is skipped.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        Entry entry{parts[i], {}};
        if (entry.description.isEmpty()) {
            continue;
        }
        for (const QString& pattern : parts[i + 1].split(QLatin1Char(';'))) {
            if (!pattern.trimmed().isEmpty()) {
                entry.patterns << pattern.trimmed();
            }
        }
        // Without patterns the parentheses stay, since QtForm then writes the description alone
        // and Qt finds the patterns in it.
        if (!entry.patterns.isEmpty()) {
            entry.description.remove(trailingList);
        }
        filter.m_entries.push_back(std::move(entry));
    }
    return filter;
}

FileFilter& FileFilter::Add(const QString& description, const QStringList& suffixes) {
    Entry entry{description, {}};
    for (const QString& suffix : suffixes) {
        entry.patterns << QStringLiteral("*.") + suffix;
    }
    m_entries.push_back(std::move(entry));
    return *this;
}

// Entries keep the order of the calls, so this one goes last to be offered last.
FileFilter& FileFilter::AddAllFiles() {
    m_entries.push_back({QCoreApplication::translate("UserPrompts", "All Files"), {QStringLiteral("*")}});
    return *this;
}

QString FileFilter::EntryNotation(const Entry& entry) {
    const QString list = entry.patterns.join(QLatin1Char(';'));
    return entry.description + QStringLiteral(" (") + list + QStringLiteral(")|") + list + QLatin1Char('|');
}

QString FileFilter::Notation() const {
    QString notation;
    for (const Entry& entry : m_entries) {
        notation += EntryNotation(entry);
    }
    // Each entry ends with its own bar; this one makes the closing pair.
    return notation + QLatin1Char('|');
}

QString FileFilter::QtForm() const {
    QStringList filters;
    for (const Entry& entry : m_entries) {
        filters << (entry.patterns.isEmpty() ? entry.description
                                             : entry.description + QStringLiteral(" (") +
                                                   entry.patterns.join(QLatin1Char(' ')) + QLatin1Char(')'));
    }
    return filters.join(QStringLiteral(";;"));
}

} // namespace korvel

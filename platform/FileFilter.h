#pragma once

#include <vector>

#include <QString>
#include <QStringList>

namespace korvel {

/// A file dialog's filter: its entries, each a description and the patterns of the files it
/// shows. It is written in the program's notation, "A (*.a;*.b)|*.a;*.b|C (*.c)|*.c||", in
/// which the string table holds filters and the prompts take them, and turned into Qt's form,
/// "A (*.a *.b);;C (*.c)", here alone.
class FileFilter {
public:
    struct Entry {
        QString description; ///< without a list of patterns of its own, when it has patterns
        QStringList patterns;
    };

    /// The filter that @p notation writes; an entry without a description is passed over.
    static FileFilter FromNotation(const QString& notation);

    /// Adds an entry for the files named with one of @p suffixes (without the dot).
    FileFilter& Add(const QString& description, const QStringList& suffixes);
    /// Adds the entry for every file, "All Files (*)", which each picker offers last.
    FileFilter& AddAllFiles();

    const std::vector<Entry>& Entries() const { return m_entries; }
    /// The filter in the program's notation, ending with the bar after its last entry's.
    QString Notation() const;
    /// One entry in the program's notation: "Description (*.a;*.b)|*.a;*.b|".
    static QString EntryNotation(const Entry& entry);
    /// The filter in Qt's form. Qt takes an entry's patterns from the parentheses at its end,
    /// separated by spaces; an entry without patterns is its description alone.
    QString QtForm() const;

private:
    std::vector<Entry> m_entries;
};

} // namespace korvel

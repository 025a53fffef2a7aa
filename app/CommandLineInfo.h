#pragma once

#include <QString>
#include <QStringList>

namespace korvel {

/// What the desktop program's command line asks for.
struct CommandLineInfo {
    bool showSplash = true;
    bool showHelp = false;
    QStringList files; ///< packages to open, as given
    /// The files whose names are a gesture package's, as given:
    /// the ones the program reads ahead and opens.
    QStringList packages;
    /// The other files, as given: the program says it does not open them.
    QStringList notPackages;
    QString error; ///< set when the command line is wrong

    /// Parses the arguments after the program's name: --no-splash, --help (-h), and file paths
    /// ("--" ends the options, so a file may start with a dash).
    static CommandLineInfo Parse(const QStringList& arguments);
    /// Adds @p file to the files, and to the packages or the other files by its name.
    void AddFile(const QString& file);
    /// The text --help prints.
    static QString Usage();
};

} // namespace korvel

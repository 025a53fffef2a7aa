#pragma once

#include <QString>
#include <QStringList>

namespace korvel {

/// What the desktop program's command line asks for.
struct CommandLineInfo {
    bool showSplash = true;
    bool showHelp = false;
    QStringList files; ///< packages to open, as given
    QString error;     ///< set when the command line is wrong

    /// Parses the arguments after the program's name: --no-splash, --help (-h), and file paths
    /// ("--" ends the options, so a file may start with a dash).
    static CommandLineInfo Parse(const QStringList& arguments);
    /// The text --help prints.
    static QString Usage();
};

} // namespace korvel

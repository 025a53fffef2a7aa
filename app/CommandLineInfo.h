#pragma once

#include <filesystem>
#include <vector>

#include <QString>
#include <QStringList>

namespace korvel {

/// What the desktop program's command line asks for.
struct CommandLineInfo {
    bool showSplash = true;
    bool showHelp = false;
    std::vector<std::filesystem::path> files; ///< packages to open, as given
    /// The files whose names are a gesture package's, as given:
    /// the ones the program reads ahead and opens.
    std::vector<std::filesystem::path> packages;
    /// The other files, as given: the program says it does not open them.
    std::vector<std::filesystem::path> notPackages;
    QString error; ///< set when the command line is wrong

    /// Parses the arguments after the program's name (file names as FileNameFromBytes made them):
    /// --no-splash, --help (-h), and file paths
    /// ("--" ends the options, so a file may start with a dash).
    static CommandLineInfo Parse(const QStringList& arguments);
    /// Adds @p file to the files, and to the packages or the other files by its name.
    void AddFile(const std::filesystem::path& file);
    /// The text --help prints.
    static QString Usage();
};

} // namespace korvel

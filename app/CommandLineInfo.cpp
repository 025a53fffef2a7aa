/*
 * Sorts the arguments in one left-to-right pass into switches, files and an error text. Parse
 * passes whatever is not an option to AddFile, which records it in the full list and in one of two
 * lists chosen by its name.
 */
#include "app/CommandLineInfo.h"

#include <QCoreApplication>

#include "gesture/GesturePackage.h"
#include "platform/FileName.h"

namespace korvel {

CommandLineInfo CommandLineInfo::Parse(const QStringList& arguments) {
    CommandLineInfo info;
    bool options = true;
    for (const QString& argument : arguments) {
        // Only the first "--" is dropped: "-- --help --" yields two files, "--help" and "--".
        if (options && argument == QStringLiteral("--")) {
            options = false;
        } else if (options && argument == QStringLiteral("--no-splash")) {
            info.showSplash = false;
        } else if (options && (argument == QStringLiteral("--help") || argument == QStringLiteral("-h"))) {
            info.showHelp = true;
        } else if (options && argument.startsWith(QLatin1Char('-')) && argument.size() > 1) {
            // A lone "-" is too short to match and counts as a file. Parsing goes on after an
            // error, so with "-x -y" the message names "-y".
            info.error = QCoreApplication::translate("CommandLineInfo", "unknown option '%1'").arg(argument);
        } else {
            info.AddFile(FileNameToPath(argument));
        }
    }
    return info;
}

void CommandLineInfo::AddFile(const std::filesystem::path& file) {
    // Adding through here keeps the size of files equal to packages plus notPackages.
    files.push_back(file);
    // The name is checked here, once: the start reads ahead and opens only the packages.
    (HasGestureExtension(file.native()) ? packages : notPackages).push_back(file);
}

QString CommandLineInfo::Usage() {
    return QCoreApplication::translate(
        "CommandLineInfo", "Usage: zandro-korvel [--no-splash] [FILE.zrb ...]\n"
                           "\n"
                           "Zandro Korvel makes gestures for Zandro Chat. Without a file it starts with a\n"
                           "new gesture; with files it opens those gesture packages (in the program that\n"
                           "is already running, if there is one).\n"
                           "\n"
                           "Options:\n"
                           "  --no-splash   start without the splash picture\n"
                           "  -h, --help    show this text\n");
}

} // namespace korvel

#include <iostream>
#include <string>
#include <vector>

#include <QApplication>

#include "cli/KorvelTool.h"
#include "platform/ProgramSettings.h"

namespace {

// Qt's own diagnostics (missing runtime folders, font lookups) are noise for a command-line tool;
// only critical and fatal messages reach the terminal.
void QuietMessages(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtCriticalMsg || type == QtFatalMsg) {
        std::cerr << message.toStdString() << "\n";
    }
}

} // namespace

int main(int argc, char** argv) {
    qInstallMessageHandler(QuietMessages);
    // The tool never opens a window: Qt's offscreen platform lets it decode and draw without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The words are the tool's: Qt is given none of them, or it would take its own options
    // (-reverse, -style, ...) out of the command line.
    const std::vector<std::string> args(argv + 1, argv + argc);
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    korvel::SetProgramNames();
    return korvel::KorvelTool().Run(args, std::cout, std::cerr);
}

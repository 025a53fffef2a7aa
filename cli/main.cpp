#include <QCoreApplication>

#include <iostream>
#include <string>
#include <vector>

#include "cli/KorvelTool.h"

int main(int argc, char** argv) {
    // The tool never opens a window: Qt's offscreen platform lets it decode and draw without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication::setOrganizationName(QStringLiteral("Korvel"));
    QCoreApplication::setApplicationName(QStringLiteral("Korvel"));
    std::vector<std::string> args(argv + 1, argv + argc);
    return korvel::KorvelTool().Run(args, std::cout, std::cerr);
}

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <utility>
#include <vector>

#include <QApplication>
#include <QDir>

#include "app/CommandLineInfo.h"
#include "app/Korvel1App.h"
#include "app/StartWarmUp.h"
#include "gesture/PackageReadAhead.h"
#include "package/PackageLimitSettings.h"
#include "platform/FileName.h"
#include "platform/FocusWindowTrace.h"
#include "platform/InstanceStart.h"

namespace {

bool HasDisplay() {
    const auto set = [](const char* name) {
        const char* value = std::getenv(name);
        return value && *value;
    };
    return set("DISPLAY") || set("WAYLAND_DISPLAY") || set("QT_QPA_PLATFORM");
}

} // namespace

int main(int argc, char** argv) {
    // Arguments are mostly file names: kept as the bytes they are, whatever their encoding.
    QStringList arguments;
    for (int i = 1; i < argc; ++i) {
        arguments << korvel::FileNameFromBytes(argv[i]);
    }
    const korvel::CommandLineInfo info = korvel::CommandLineInfo::Parse(arguments);
    if (info.showHelp) {
        std::cout << korvel::CommandLineInfo::Usage().toStdString();
        return 0;
    }
    if (!info.error.isEmpty()) {
        std::cerr << "zandro-korvel: " << info.error.toStdString() << "\nTry 'zandro-korvel --help'.\n";
        return 2;
    }
    if (!HasDisplay()) {
        std::cerr << "zandro-korvel: no display to show the program on (DISPLAY is not set); start it from a "
                     "desktop session\n";
        return 1;
    }

    // The packages on the command line are read while the program sets itself up and builds its
    // main window, which a large one would otherwise hold back for as long again; a large one
    // starts now, and is given up if this start hands its files over.
    auto readAhead =
        info.packages.empty()
            ? nullptr
            : std::make_unique<korvel::PackageReadAhead>(info.packages, korvel::PackageLimitsFromSettings());

    // The menu bar is always Qt's own (CMainFrame draws its menus itself): without this Qt would
    // still look for a desktop's global menu over D-Bus while the first window is made.
    QApplication::setAttribute(Qt::AA_DontUseNativeMenuBar);
    QApplication application(argc, argv);
    korvel::FocusWindowTrace::Install();
    // A program already running takes the files, brings itself forward, and this start ends;
    // of starts that race, one becomes the program and the others hand their files to it.
    std::vector<std::filesystem::path> absolute;
    absolute.reserve(info.files.size());
    for (const std::filesystem::path& file : info.files) {
        absolute.push_back(korvel::AbsoluteFileName(file));
    }
    korvel::InstanceStart::Outcome start = korvel::InstanceStart::Settle(absolute);
    if (start.role == korvel::InstanceStart::Role::HandedOver) {
        return 0;
    }
    // This start is the program: the other packages on its command line are read while it
    // builds its main window.
    if (readAhead) {
        readAhead->StartTheRest();
    }
    if (!start.problem.isEmpty()) {
        std::cerr << "zandro-korvel: " << start.problem.toLocal8Bit().toStdString()
                  << "; running on its own\n";
    }
    const korvel::StartWarmUp warmUp;
    korvel::CKorvel1App korvel;
    korvel.UseChannel(std::move(start.channel));
    korvel.UseReadAhead(std::move(readAhead));
    if (!korvel.InitInstance(info)) {
        return 1;
    }
    return application.exec();
}

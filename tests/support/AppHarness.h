#pragma once

#include <QApplication>

#include <cstdlib>
#include <memory>
#include <string>

#include "app/Korvel1App.h"
#include "gesture/GesturePackageFile.h"
#include "platform/ProgramSettings.h"
#include "support/FakePrompts.h"
#include "support/GifWriter.h"
#include "support/TempDir.h"

namespace korvel::test {

/// A started program for widget tests: its own runtime and settings folders (so parallel tests
/// never share the channel for handed-over files or the recent files), scripted prompts, no
/// splash and no wait.
class AppHarness {
public:
    AppHarness() {
        ::setenv("XDG_RUNTIME_DIR", m_runtime.path().c_str(), 1);
        // Settings of its own too, so parallel tests never see each other's recent files.
        ::setenv("XDG_CONFIG_HOME", (m_runtime.path() / "config").c_str(), 1);
        ProgramSettings().clear();
        m_app = std::make_unique<CKorvel1App>();
    }
    AppHarness(const AppHarness&) = delete;
    AppHarness& operator=(const AppHarness&) = delete;
    ~AppHarness() {
        m_app.reset();
        QApplication::processEvents();
    }

    /// Starts the program with @p files on its command line.
    bool Start(const QStringList& files = {}) {
        CommandLineInfo info;
        info.showSplash = false;
        info.files = files;
        return m_app->InitInstance(info, false);
    }

    CKorvel1App& app() { return *m_app; }
    FakePrompts prompts;
    TempDir dir;

    /// A complete package in the temporary folder: a small BMP, a two-frame GIF of the given
    /// size, a WAV header and the tag line (8-bit bytes).
    std::string MakePackage(const std::string& name, const std::string& tagLine = "Hello", int gifWidth = 40,
                            int gifHeight = 30) {
        GesturePackage package;
        package.button = BmpBytes();
        package.animation = EncodeGif(gifWidth, gifHeight,
                                      {{.width = gifWidth, .height = gifHeight, .rgb = 0xFF0000},
                                       {.width = gifWidth, .height = gifHeight, .rgb = 0x00FF00}});
        package.sound = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
        package.tagLine = tagLine;
        const std::string path = (dir / name).string();
        WriteGesturePackageFile(path, package, Guid{});
        return path;
    }

    static std::vector<std::uint8_t> BmpBytes() {
        // A 2 x 2 24-bit BMP, bottom-up: file header, info header, two rows padded to 8 bytes.
        static const std::uint8_t bytes[70] = {
            'B', 'M', 70, 0, 0, 0,  0, 0, 0, 0, 54,  0,  0,   0, 40, 0, 0,   0, 2, 0, 0,   0,  2,
            0,   0,   0,  1, 0, 24, 0, 0, 0, 0, 0,   16, 0,   0, 0,  0, 0,   0, 0, 0, 0,   0,  0,
            0,   0,   0,  0, 0, 0,  0, 0, 0, 0, 255, 0,  255, 0, 0,  0, 255, 0, 0, 0, 255, 255};
        return std::vector<std::uint8_t>(std::begin(bytes), std::end(bytes));
    }

private:
    TempDir m_runtime;
    std::unique_ptr<CKorvel1App> m_app;
};

} // namespace korvel::test

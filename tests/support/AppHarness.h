#pragma once

#include <cstdlib>
#include <memory>
#include <string>

#include <QApplication>
#include <QWidget>
#include <QWindow>

#include "app/Korvel1App.h"
#include "gesture/GesturePackageFile.h"
#include "platform/ProgramSettings.h"
#include "support/FakePrompts.h"
#include "support/PackageFixtures.h"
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
    bool Start(const std::vector<std::filesystem::path>& files = {}) {
        CommandLineInfo info;
        info.showSplash = false;
        for (const std::filesystem::path& file : files) {
            info.AddFile(file);
        }
        return m_app->InitInstance(info, false);
    }

    CKorvel1App& app() { return *m_app; }
    FakePrompts prompts;
    TempDir dir;

    /// A complete package in the temporary folder: a small BMP, a two-frame GIF of the given
    /// size, a WAV header and the tag line (8-bit bytes).
    std::string MakePackage(const std::string& name, const std::string& tagLine = "Hello", int gifWidth = 40,
                            int gifHeight = 30) {
        return WriteSamplePackage(dir / name, tagLine, gifWidth, gifHeight);
    }

    static std::vector<std::uint8_t> BmpBytes() { return test::BmpBytes(); }

private:
    TempDir m_runtime;
    std::unique_ptr<CKorvel1App> m_app;
};

/// The title of the shown top-level @p window as the window system gets it: the modified mark
/// "*" in place of the placeholder "[*]", or nothing there. Empty for a window not shown.
inline QString ShownTitle(const QWidget& window) {
    const QWindow* handle = window.windowHandle();
    return handle ? handle->title() : QString();
}

} // namespace korvel::test

// The animation control's load: any bytes load or are refused without crashing, and whatever
// loads composes its first pass.
#include <cstdint>
#include <cstdlib>

#include <QApplication>

#include "picture/AnimatedPicture.h"

namespace {

// Widgets need an application object; one serves the whole process.
QApplication& Application() {
    static int argc = 1;
    static char name[] = "fuzz_animation_load";
    static char* argv[] = {name, nullptr};
    static const bool offscreen = qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(argc, argv);
    (void)offscreen;
    return app;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Application();
    korvel::CAnimatedPicture control;
    const auto block = korvel::MakeMemoryBlock(data, static_cast<std::uint32_t>(size));
    if (control.LoadFromMemory(block, static_cast<std::uint32_t>(size))) {
        int frames = 0;
        control.ComposeFirstPass([&](int, const QImage&) { ++frames; });
        if (frames == 0) {
            std::abort();
        }
    }
    return 0;
}

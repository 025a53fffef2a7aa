#pragma once

#include <functional>
#include <thread>

namespace korvel {

/// Readies, on threads of their own while the main window's menus and toolbar are built, two
/// things that Qt sets up on the window thread the first time a window needs them, and that take
/// long:
/// - the font database: fontconfig's set-up and the list of the system's fonts, which the first
///   text measured needs (about a fifth of an empty start); that text waits for the database if
///   it comes sooner;
/// - the connection to the session bus, which Qt's accessibility bridge makes when the first
///   widget gets a text; made ahead, the bridge finds it made.
///
/// Made once the QApplication is, and gone before it: the threads are joined when this goes.
class StartWarmUp {
public:
    StartWarmUp();
    ~StartWarmUp();
    StartWarmUp(const StartWarmUp&) = delete;
    StartWarmUp& operator=(const StartWarmUp&) = delete;

private:
    static std::thread Run(std::function<void()> step);

    std::thread m_bus;
    std::thread m_fonts;
};

} // namespace korvel

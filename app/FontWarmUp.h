#pragma once

#include <thread>

namespace korvel {

/// Fills Qt's font database on a thread of its own while the main window's menus and toolbar are
/// built, which measure no text: setting up fontconfig and listing the system's fonts is about a
/// fifth of an empty start. The first text measured waits for the database if it comes sooner.
///
/// Made once the QApplication is, and gone before it: the thread is joined when this goes.
class FontWarmUp {
public:
    FontWarmUp();
    ~FontWarmUp();
    FontWarmUp(const FontWarmUp&) = delete;
    FontWarmUp& operator=(const FontWarmUp&) = delete;

private:
    std::thread m_thread;
};

} // namespace korvel

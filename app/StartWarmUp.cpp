#include "app/StartWarmUp.h"

#include <system_error>
#include <utility>

#include <QDBusConnection>
#include <QFontDatabase>
#include <QStringList>

namespace korvel {

StartWarmUp::StartWarmUp()
    // The session bus's connection is shared by the whole program, whichever thread makes it; it
    // is started first, as it mostly waits on the bus (started after the fonts, it came too late
    // to help). Every function of QFontDatabase is thread-safe; the first fills the database.
    : m_bus(Run([] { QDBusConnection::sessionBus(); })), m_fonts(Run([] { QFontDatabase::families(); })) {}

StartWarmUp::~StartWarmUp() {
    for (std::thread* thread : {&m_fonts, &m_bus}) {
        if (thread->joinable()) {
            thread->join();
        }
    }
}

std::thread StartWarmUp::Run(std::function<void()> step) {
    try {
        return std::thread(std::move(step));
    } catch (const std::system_error&) {
        // No thread for it: the window thread sets it up when it first needs it, as it would anyway.
        return {};
    }
}

} // namespace korvel

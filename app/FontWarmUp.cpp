#include "app/FontWarmUp.h"

#include <system_error>

#include <QFontDatabase>
#include <QStringList>

namespace korvel {

FontWarmUp::FontWarmUp() {
    try {
        // Every function of QFontDatabase is thread-safe; the first fills the database.
        m_thread = std::thread([] { QFontDatabase::families(); });
    } catch (const std::system_error&) {
        // No thread for it: the first text fills the database, as it would anyway.
    }
}

FontWarmUp::~FontWarmUp() {
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

} // namespace korvel

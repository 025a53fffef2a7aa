/*
 * Keeps dbus-daemon in the foreground, so that ReportingDaemon's SIGTERM reaches it.
 */
#include "SessionBus.h"

namespace korvel::bench {

SessionBus::SessionBus() : m_daemon({"dbus-daemon", "--session", "--nofork", "--print-address=3"}) {}

} // namespace korvel::bench

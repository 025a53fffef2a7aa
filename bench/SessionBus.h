#pragma once

#include <string>

#include "ReportingDaemon.h"

namespace korvel::bench {

/// A D-Bus session bus of the benchmark's own, for the programs it starts: a desktop session
/// always has one. Without it each Qt program would launch a bus of its own (dbus-launch)
/// while it starts, a fork of the whole process in the middle of the start being measured.
class SessionBus {
public:
    /// Starts dbus-daemon; without it (not installed) Address() is empty.
    SessionBus();

    /// The bus's address, for DBUS_SESSION_BUS_ADDRESS; empty when no bus runs.
    const std::string& Address() const { return m_daemon.Line(); }

private:
    ReportingDaemon m_daemon;
};

} // namespace korvel::bench

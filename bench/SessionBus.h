#pragma once

#include <string>
#include <sys/types.h>

namespace korvel::bench {

/// A D-Bus session bus of the benchmark's own, for the programs it starts: a desktop session
/// always has one. Without it each Qt program would launch a bus of its own (dbus-launch)
/// while it starts, a fork of the whole process in the middle of the start being measured.
class SessionBus {
public:
    /// Starts dbus-daemon; without it (not installed) Address() is empty.
    SessionBus();
    ~SessionBus();
    SessionBus(const SessionBus&) = delete;
    SessionBus& operator=(const SessionBus&) = delete;

    /// The bus's address, for DBUS_SESSION_BUS_ADDRESS; empty when no bus runs.
    const std::string& Address() const { return m_address; }

private:
    pid_t m_pid = -1;
    std::string m_address;
};

} // namespace korvel::bench

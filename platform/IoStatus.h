#pragma once

#include <string>
#include <utility>

namespace korvel {

/// Outcome of a file operation: success, or the reason it failed in words a user can read
/// ("No space left on device", "not a regular file"). Callers add the file's name themselves.
/// A save that was asked to check the file it replaces can also end as "changed on disk": not
/// an error but a question for the user, so callers can tell it apart with changedOnDisk().
class IoStatus {
public:
    static IoStatus Ok() { return IoStatus{}; }
    static IoStatus Failed(std::string reason) { return IoStatus{std::move(reason)}; }
    static IoStatus ChangedOnDisk() {
        IoStatus status{"the file has changed on disk since it was opened"};
        status.m_bChangedOnDisk = true;
        return status;
    }

    bool ok() const { return !m_failed; }
    explicit operator bool() const { return ok(); }
    const std::string& reason() const { return m_strReason; }
    /// True when nothing was written because the file is no longer the one the caller read.
    bool changedOnDisk() const { return m_bChangedOnDisk; }

private:
    IoStatus() = default;
    explicit IoStatus(std::string reason) : m_failed(true), m_strReason(std::move(reason)) {}

    bool m_failed = false;
    bool m_bChangedOnDisk = false;
    std::string m_strReason;
};

} // namespace korvel

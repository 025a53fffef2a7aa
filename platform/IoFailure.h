#pragma once

#include <string>
#include <utility>

namespace korvel {

/// Why a file operation failed, in words a user can read ("No space left on device", "not a
/// regular file"). Callers add the file's name themselves. A save that was asked to check the
/// file it replaces can also end as "changed on disk": not an error but a question for the user,
/// so callers can tell it apart with changedOnDisk().
class IoFailure {
public:
    explicit IoFailure(std::string reason) : m_strReason(std::move(reason)) {}
    static IoFailure ChangedOnDisk() {
        IoFailure failure{"the file has changed on disk since it was opened"};
        failure.m_bChangedOnDisk = true;
        return failure;
    }

    const std::string& reason() const { return m_strReason; }
    /// True when nothing was written because the file is no longer the one the caller read.
    bool changedOnDisk() const { return m_bChangedOnDisk; }

private:
    std::string m_strReason;
    bool m_bChangedOnDisk = false;
};

} // namespace korvel

#pragma once

#include <string>
#include <utility>

namespace korvel {

/// Outcome of a file operation: success, or the reason it failed in words a user can read
/// ("No space left on device", "not a regular file"). Callers add the file's name themselves.
class IoStatus {
public:
    static IoStatus Ok() { return IoStatus{}; }
    static IoStatus Failed(std::string reason) { return IoStatus{std::move(reason)}; }

    bool ok() const { return !m_failed; }
    explicit operator bool() const { return ok(); }
    const std::string& reason() const { return m_strReason; }

private:
    IoStatus() = default;
    explicit IoStatus(std::string reason) : m_failed(true), m_strReason(std::move(reason)) {}

    bool m_failed = false;
    std::string m_strReason;
};

} // namespace korvel

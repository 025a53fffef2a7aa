#pragma once

#include <optional>
#include <utility>
#include <variant>

#include "media/MediaError.h"

namespace korvel::media {

/// A value or the reason there is none. Ask ok() before value(); failure() is valid otherwise.
template <typename T> class MediaResult {
public:
    MediaResult(T value) : m_value(std::move(value)) {}
    MediaResult(MediaFailure failure) : m_value(std::move(failure)) {}
    MediaResult(MediaError error, std::string detail = {})
        : m_value(MediaFailure(error, std::move(detail))) {}

    bool ok() const { return std::holds_alternative<T>(m_value); }
    explicit operator bool() const { return ok(); }

    T& value() { return std::get<T>(m_value); }
    const T& value() const { return std::get<T>(m_value); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() { return value(); }
    const T& operator*() const { return value(); }

    const MediaFailure& failure() const { return std::get<MediaFailure>(m_value); }

private:
    std::variant<T, MediaFailure> m_value;
};

/// Success, or the reason for a failure, for steps that give nothing else.
class MediaStatus {
public:
    MediaStatus() = default;
    MediaStatus(MediaFailure failure) : m_failure(std::move(failure)) {}
    MediaStatus(MediaError error, std::string detail = {})
        : m_failure(MediaFailure(error, std::move(detail))) {}

    bool ok() const { return !m_failure.has_value(); }
    explicit operator bool() const { return ok(); }
    const MediaFailure& failure() const { return *m_failure; }

private:
    std::optional<MediaFailure> m_failure;
};

} // namespace korvel::media

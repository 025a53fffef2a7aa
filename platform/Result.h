#pragma once

#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

namespace korvel {

/// Whether @p Args build a failure of type E where a result is expected: one argument that
/// converts to E implicitly (and not to the value type T, void for a status), or several that E
/// is made from.
template <typename T, typename E, typename... Args>
concept BuildsFailure = (sizeof...(Args) == 1 && (std::is_convertible_v<Args, E> && ...) &&
                         !(std::is_convertible_v<Args, T> || ...)) ||
                        (sizeof...(Args) > 1 && std::is_constructible_v<E, Args...>);

/// What a step that can fail gives back: a value, or the failure saying why there is none. Ask
/// ok() (or test it as a bool) before value(); failure() is valid otherwise. Reading the side
/// that is not there throws (std::bad_variant_access), never reads garbage.
///
/// Anything a failure is built from builds the result too, so `return MediaError::NoSound;` or
/// `return {MediaError::DecodeFailed, detail};` fail a function returning Result<T, MediaFailure>.
template <typename T, typename E> class Result {
    static_assert(!std::is_same_v<T, E>, "a value and its failure must be told apart by type");

public:
    Result(T value) : m_value(std::in_place_index<0>, std::move(value)) {}
    Result(E failure) : m_value(std::in_place_index<1>, std::move(failure)) {}
    template <typename... Args>
    requires BuildsFailure<T, E, Args...> Result(Args&&... args)
        : m_value(std::in_place_index<1>, std::forward<Args>(args)...) {}

    bool ok() const { return m_value.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & { return std::get<0>(m_value); }
    const T& value() const& { return std::get<0>(m_value); }
    T&& value() && { return std::get<0>(std::move(m_value)); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T&& operator*() && { return std::move(*this).value(); }

    const E& failure() const { return std::get<1>(m_value); }

private:
    std::variant<T, E> m_value;
};

/// Success, or the failure saying why, for steps that give nothing else. A default-made status
/// is a success.
template <typename E> class Status {
public:
    Status() = default;
    Status(E failure) : m_failure(std::move(failure)) {}
    template <typename... Args>
    requires BuildsFailure<void, E, Args...> Status(Args&&... args)
        : m_failure(std::in_place, std::forward<Args>(args)...) {}

    bool ok() const { return !m_failure.has_value(); }
    explicit operator bool() const { return ok(); }
    /// Throws std::bad_optional_access on a success.
    const E& failure() const { return m_failure.value(); }

private:
    std::optional<E> m_failure;
};

} // namespace korvel

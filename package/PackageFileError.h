#pragma once

#include <string>
#include <utility>
#include <variant>

#include "package/PackageReadError.h"
#include "platform/IoFailure.h"

namespace korvel {

/// Why a package file did not open: the file could not be read at all, or it was read and its
/// bytes are no package. Both package readers' file forms answer it.
class PackageFileError {
public:
    PackageFileError(IoFailure file) : m_failure(std::move(file)) {}
    PackageFileError(PackageReadError layout) : m_failure(std::move(layout)) {}

    /// True when the file could not be read (file() says why); otherwise layout() says which
    /// field does not fit.
    bool unreadable() const { return std::holds_alternative<IoFailure>(m_failure); }
    const IoFailure& file() const { return std::get<IoFailure>(m_failure); }
    const PackageReadError& layout() const { return std::get<PackageReadError>(m_failure); }

    /// The file error or the layout error, in one sentence.
    std::string Describe() const { return unreadable() ? file().reason() : layout().Describe(); }

private:
    std::variant<IoFailure, PackageReadError> m_failure;
};

} // namespace korvel

#pragma once

#include <cstdint>
#include <span>

#include "platform/IoStatus.h"

namespace korvel {

/// Bytes read front to back, whose total length is known before reading: the readers of the
/// program's file formats check every length against left() before they allocate or read.
class ByteSource {
public:
    virtual ~ByteSource() = default;

    /// Bytes not yet read.
    virtual std::uint64_t left() const = 0;
    /// Reads exactly out.size() bytes; the caller has checked that they are left.
    virtual IoStatus Read(std::span<std::uint8_t> out) = 0;
    /// Passes over @p count bytes; the caller has checked that they are left.
    virtual IoStatus Skip(std::uint64_t count) = 0;
};

} // namespace korvel

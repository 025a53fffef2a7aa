/*
 * Serves bytes from a span it does not own, so the memory must outlive the source. Read and Skip
 * move one shared offset forward, and a request for more than is left fails whole: nothing is
 * copied and the offset stays.
 */
#pragma once

#include <algorithm>
#include <span>

#include "platform/ByteSource.h"

namespace korvel {

/// A ByteSource over bytes already in memory.
class SpanByteSource final : public ByteSource {
public:
    explicit SpanByteSource(std::span<const std::uint8_t> data) : m_data(data) {}

    // Cannot wrap below zero: Read and Skip check against it before they move the offset.
    std::uint64_t left() const override { return m_data.size() - m_nOffset; }

    IoStatus Read(std::span<std::uint8_t> out) override {
        if (out.size() > left()) {
            return IoFailure("read past the end of the data");
        }
        std::copy_n(m_data.begin() + static_cast<std::ptrdiff_t>(m_nOffset), out.size(), out.begin());
        m_nOffset += out.size();
        return IoStatus();
    }

    IoStatus Skip(std::uint64_t count) override {
        if (count > left()) {
            return IoFailure("read past the end of the data");
        }
        // The count is at most left() here, so the cast to size_t loses nothing.
        m_nOffset += static_cast<std::size_t>(count);
        return IoStatus();
    }

private:
    std::span<const std::uint8_t> m_data;
    std::size_t m_nOffset = 0;
};

} // namespace korvel

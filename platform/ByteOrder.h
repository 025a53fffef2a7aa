#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace korvel {

/// Unsigned integers of 2 and 4 bytes in byte blocks, most significant byte first (Be, the
/// order of the program's own files and of the channel between starts) or least significant
/// byte first (Le, the order of BMP and GIF).
///
/// Reads and writes work at @p offset into the span. The caller checks that the bytes are there
/// (a reader compares the bytes left with the field's size before it reads); a debug build
/// asserts it.

namespace byte_order_detail {

constexpr bool Fits(std::size_t size, std::size_t offset, std::size_t width) {
    return offset <= size && size - offset >= width;
}

template <std::size_t Width, typename Value>
constexpr Value ReadBe(std::span<const std::uint8_t> bytes, std::size_t offset) {
    assert(Fits(bytes.size(), offset, Width));
    Value value = 0;
    for (std::size_t i = 0; i < Width; ++i) {
        value = static_cast<Value>(value << 8 | bytes[offset + i]);
    }
    return value;
}

template <std::size_t Width, typename Value>
constexpr Value ReadLe(std::span<const std::uint8_t> bytes, std::size_t offset) {
    assert(Fits(bytes.size(), offset, Width));
    Value value = 0;
    for (std::size_t i = Width; i-- > 0;) {
        value = static_cast<Value>(value << 8 | bytes[offset + i]);
    }
    return value;
}

template <std::size_t Width, typename Value>
constexpr void WriteBe(std::span<std::uint8_t> out, std::size_t offset, Value value) {
    assert(Fits(out.size(), offset, Width));
    for (std::size_t i = 0; i < Width; ++i) {
        out[offset + i] = static_cast<std::uint8_t>(value >> (8 * (Width - 1 - i)));
    }
}

template <std::size_t Width, typename Value>
constexpr void WriteLe(std::span<std::uint8_t> out, std::size_t offset, Value value) {
    assert(Fits(out.size(), offset, Width));
    for (std::size_t i = 0; i < Width; ++i) {
        out[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

} // namespace byte_order_detail

constexpr std::uint16_t ReadBe16(std::span<const std::uint8_t> bytes, std::size_t offset = 0) {
    return byte_order_detail::ReadBe<2, std::uint16_t>(bytes, offset);
}
constexpr std::uint32_t ReadBe32(std::span<const std::uint8_t> bytes, std::size_t offset = 0) {
    return byte_order_detail::ReadBe<4, std::uint32_t>(bytes, offset);
}
constexpr std::uint16_t ReadLe16(std::span<const std::uint8_t> bytes, std::size_t offset = 0) {
    return byte_order_detail::ReadLe<2, std::uint16_t>(bytes, offset);
}
constexpr std::uint32_t ReadLe32(std::span<const std::uint8_t> bytes, std::size_t offset = 0) {
    return byte_order_detail::ReadLe<4, std::uint32_t>(bytes, offset);
}

constexpr void WriteBe16(std::span<std::uint8_t> out, std::size_t offset, std::uint16_t value) {
    byte_order_detail::WriteBe<2>(out, offset, value);
}
constexpr void WriteBe32(std::span<std::uint8_t> out, std::size_t offset, std::uint32_t value) {
    byte_order_detail::WriteBe<4>(out, offset, value);
}
constexpr void WriteLe16(std::span<std::uint8_t> out, std::size_t offset, std::uint16_t value) {
    byte_order_detail::WriteLe<2>(out, offset, value);
}
constexpr void WriteLe32(std::span<std::uint8_t> out, std::size_t offset, std::uint32_t value) {
    byte_order_detail::WriteLe<4>(out, offset, value);
}

/// Appends @p value to @p out, most significant byte first.
inline void AppendBe16(std::vector<std::uint8_t>& out, std::uint16_t value) {
    out.resize(out.size() + 2);
    WriteBe16(out, out.size() - 2, value);
}
inline void AppendBe32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    out.resize(out.size() + 4);
    WriteBe32(out, out.size() - 4, value);
}

} // namespace korvel

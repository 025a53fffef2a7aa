#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace korvel {

/// A shared, read-only copy of bytes, the form in which pictures are handed to decoders.
class MemoryStream {
public:
    /// Takes over @p bytes; nothing else refers to them afterwards.
    explicit MemoryStream(std::vector<std::uint8_t> bytes);

    /// The copied bytes; valid as long as the stream lives.
    std::span<const std::uint8_t> bytes() const;

private:
    std::vector<std::uint8_t> m_bytes;
};

using MemoryStreamPtr = std::shared_ptr<const MemoryStream>;

/// Copies count bytes; the caller's buffer may be freed at once. Null data with count 0 gives an
/// empty stream; null data with a nonzero count, or a copy that cannot be allocated, gives null.
MemoryStreamPtr MakeMemoryStream(const std::uint8_t* data, std::uint32_t count);

/// A shared, read-only copy of bytes handed out as the bare block.
using MemoryBlock = std::shared_ptr<const std::vector<std::uint8_t>>;

/// The same copy as MakeMemoryStream, with the same rules for null data and allocation failure.
MemoryBlock MakeMemoryBlock(const std::uint8_t* data, std::uint32_t count);

} // namespace korvel

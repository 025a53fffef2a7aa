#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace korvel {

/// A byte block that its owner shares, read-only, with the readers it hands it to (a document
/// and the animation control that decodes from it), without a copy. Copying a SharedBytes shares
/// the block; assigning new bytes makes a new block, so a reader's block never changes under it.
class SharedBytes {
public:
    /// The shared block (the picture readers' MemoryBlock).
    using Block = std::shared_ptr<const std::vector<std::uint8_t>>;

    SharedBytes();
    explicit SharedBytes(std::vector<std::uint8_t> bytes);
    SharedBytes& operator=(std::vector<std::uint8_t> bytes);

    /// Replaces the bytes with @p count bytes of @p value.
    void assign(std::size_t count, std::uint8_t value);

    const std::uint8_t* data() const { return m_pBlock->data(); }
    std::size_t size() const { return m_pBlock->size(); }
    bool empty() const { return m_pBlock->empty(); }
    /// The bytes, for readers that take a vector; valid until the bytes are replaced.
    operator const std::vector<std::uint8_t>&() const { return *m_pBlock; }
    /// The shared block itself (never null), for a reader that keeps it.
    const Block& Shared() const { return m_pBlock; }

    friend bool operator==(const SharedBytes& a, const SharedBytes& b) { return *a.m_pBlock == *b.m_pBlock; }
    friend bool operator==(const SharedBytes& a, const std::vector<std::uint8_t>& b) {
        return *a.m_pBlock == b;
    }

private:
    Block m_pBlock;
};

} // namespace korvel

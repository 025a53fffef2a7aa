#include "picture/MemoryStream.h"

#include <new>
#include <utility>

namespace korvel {

namespace {

// Null data can only stand for an empty block: a nonzero count there would be read from nowhere.
bool CanCopy(const std::uint8_t* data, std::uint32_t count) {
    return data != nullptr || count == 0;
}

} // namespace

MemoryStream::MemoryStream(std::vector<std::uint8_t> bytes) : m_bytes(std::move(bytes)) {}

std::span<const std::uint8_t> MemoryStream::bytes() const {
    return m_bytes;
}

MemoryStreamPtr MakeMemoryStream(const std::uint8_t* data, std::uint32_t count) {
    if (!CanCopy(data, count)) {
        return nullptr;
    }
    try {
        std::vector<std::uint8_t> copy(data, data + count);
        return std::make_shared<const MemoryStream>(std::move(copy));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

MemoryBlock MakeMemoryBlock(const std::uint8_t* data, std::uint32_t count) {
    if (!CanCopy(data, count)) {
        return nullptr;
    }
    try {
        return std::make_shared<const std::vector<std::uint8_t>>(data, data + count);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

} // namespace korvel

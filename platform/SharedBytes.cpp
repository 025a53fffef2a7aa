/*
 * Makes the immutable blocks behind a shared byte buffer. New contents go into a fresh block, and
 * the old one lives on while a reader still holds it.
 */
#include "platform/SharedBytes.h"

#include <memory>
#include <utility>

namespace korvel {

namespace {

// Every empty SharedBytes shares one empty block: nothing ever writes to it.
const SharedBytes::Block& EmptyBlock() {
    static const SharedBytes::Block empty = std::make_shared<const std::vector<std::uint8_t>>();
    return empty;
}

} // namespace

SharedBytes::SharedBytes() : m_pBlock(EmptyBlock()) {}

// The vector is taken by value and moved on, so a caller that passes a temporary pays for no copy
// of the bytes.
SharedBytes::SharedBytes(std::vector<std::uint8_t> bytes)
    : m_pBlock(std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes))) {}

SharedBytes& SharedBytes::operator=(std::vector<std::uint8_t> bytes) {
    m_pBlock = std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
    return *this;
}

void SharedBytes::assign(std::size_t count, std::uint8_t value) {
    *this = std::vector<std::uint8_t>(count, value);
}

} // namespace korvel

#include "package/PackageCursor.h"

#include <array>
#include <new>

#include "platform/ByteOrder.h"

namespace korvel {

PackageCursor::PackageCursor(ByteSource& source, PackageReadError& error)
    : m_source(source), m_error(error), m_nTotal(source.left()) {}

bool PackageCursor::Fits(std::uint64_t count, PackageField field) {
    if (count > m_source.left()) {
        m_error = {PackageFault::TooShort, field, offset(), count, m_source.left(), {}};
        return false;
    }
    return true;
}

bool PackageCursor::Check(const IoStatus& status, std::uint64_t count, PackageField field) {
    if (!status) {
        m_error = {PackageFault::Unreadable, field, offset(), count, m_source.left(), status.reason()};
        return false;
    }
    return true;
}

bool PackageCursor::ReadBigEndian(std::size_t width, PackageField field, std::uint32_t& value) {
    std::array<std::uint8_t, 4> bytes{};
    const auto out = std::span(bytes).first(width);
    if (!Fits(width, field) || !Check(m_source.Read(out), width, field)) {
        return false;
    }
    value = width == 1 ? bytes[0] : width == 2 ? ReadBe16(bytes) : ReadBe32(bytes);
    return true;
}

bool PackageCursor::ReadBlock(PackageField field, std::uint64_t length, std::uint64_t limit,
                              std::vector<std::uint8_t>& block) {
    if (!Fits(length, field)) {
        return false;
    }
    if (length > limit) {
        m_error = {PackageFault::TooLarge, field, offset(), length, m_source.left(), {}};
        m_error.limit = limit;
        return false;
    }
    try {
        block.resize(static_cast<std::size_t>(length));
    } catch (const std::bad_alloc&) {
        block = {};
        m_error = {PackageFault::OutOfMemory, field, offset(), length, m_source.left(), {}};
        return false;
    }
    return Check(m_source.Read(block), length, field);
}

bool PackageCursor::SkipBlock(PackageField field, std::uint64_t length) {
    return Fits(length, field) && Check(m_source.Skip(length), length, field);
}

} // namespace korvel

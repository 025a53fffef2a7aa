/*
 * Reads the fields of a package in order from a ByteSource, turning failures into a
 * PackageReadError that names the field and the byte counts. Reads and skips pass Fits first, so a
 * length beyond the data is refused before memory is taken or the source is moved; Check then
 * converts a failure of the source itself. ReadText chains two reads, a length prefix and then
 * that many bytes.
 */
#include "package/PackageCursor.h"

#include <array>
#include <new>

#include "platform/ByteOrder.h"

namespace korvel {

PackageCursor::PackageCursor(ByteSource& source) : m_source(source), m_nTotal(source.left()) {}

Status<PackageReadError> PackageCursor::Fits(std::uint64_t count, PackageField field) const {
    if (count > m_source.left()) {
        return PackageReadError{PackageFault::TooShort, field, offset(), count, m_source.left(), {}};
    }
    return {};
}

Status<PackageReadError> PackageCursor::Check(const IoStatus& status, std::uint64_t count,
                                              PackageField field) const {
    if (!status) {
        return PackageReadError{PackageFault::Unreadable, field, offset(), count, m_source.left(),
                                status.failure().reason()};
    }
    return {};
}

Result<std::uint32_t, PackageReadError> PackageCursor::ReadBigEndian(std::size_t width, PackageField field) {
    std::array<std::uint8_t, 4> bytes{};
    const auto out = std::span(bytes).first(width);
    if (auto fits = Fits(width, field); !fits) {
        return fits.failure();
    }
    if (auto read = Check(m_source.Read(out), width, field); !read) {
        return read.failure();
    }
    // The width must be 1, 2 or 4: a 3 would reach ReadBe32 with the last byte still zero and come
    // out 256 times too large.
    return width == 1 ? std::uint32_t{bytes[0]} : width == 2 ? ReadBe16(bytes) : ReadBe32(bytes);
}

Result<std::vector<std::uint8_t>, PackageReadError>
PackageCursor::ReadBlock(PackageField field, std::uint64_t length, std::uint64_t limit) {
    if (auto fits = Fits(length, field); !fits) {
        return fits.failure();
    }
    // Tested after Fits, so a length both beyond the data and over the limit is reported as
    // TooShort.
    if (length > limit) {
        PackageReadError error{PackageFault::TooLarge, field, offset(), length, m_source.left(), {}};
        error.limit = limit;
        return error;
    }
    std::vector<std::uint8_t> block;
    try {
        block.resize(static_cast<std::size_t>(length));
    } catch (const std::bad_alloc&) {
        return PackageReadError{PackageFault::OutOfMemory, field, offset(), length, m_source.left(), {}};
    }
    if (auto read = Check(m_source.Read(block), length, field); !read) {
        return read.failure();
    }
    return block;
}

Result<std::vector<std::uint8_t>, PackageReadError>
PackageCursor::ReadText(std::size_t width, PackageField lengthField, PackageField textField) {
    const auto length = ReadBigEndian(width, lengthField);
    if (!length) {
        return length.failure();
    }
    // The length is its own limit, so TooLarge cannot arise here; the prefix width (one byte
    // allows up to 255) and the bytes left bound the text.
    return ReadBlock(textField, *length, *length);
}

Status<PackageReadError> PackageCursor::SkipBlock(PackageField field, std::uint64_t length) {
    if (auto fits = Fits(length, field); !fits) {
        return fits;
    }
    return Check(m_source.Skip(length), length, field);
}

} // namespace korvel

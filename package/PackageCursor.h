#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "package/PackageReadError.h"
#include "platform/ByteSource.h"
#include "platform/Result.h"

namespace korvel {

/// Reads a package's fields in file order from a ByteSource, for both package readers. Every
/// field is checked against the bytes left before anything is read or allocated for it, a block
/// is checked against its limit too, and a failed allocation is an error like the others. A call
/// that fails says which field failed and why.
class PackageCursor {
public:
    explicit PackageCursor(ByteSource& source);

    /// Reads an unsigned big-endian number of @p width bytes (1, 2 or 4).
    Result<std::uint32_t, PackageReadError> ReadBigEndian(std::size_t width, PackageField field);
    /// Reads a block of @p length bytes, refusing one larger than @p limit.
    Result<std::vector<std::uint8_t>, PackageReadError> ReadBlock(PackageField field, std::uint64_t length,
                                                                  std::uint64_t limit);
    /// Reads a text field: its length (@p width bytes, as ReadBigEndian), then that many bytes.
    /// Its length field bounds it, so it has no limit of its own.
    Result<std::vector<std::uint8_t>, PackageReadError> ReadText(std::size_t width, PackageField lengthField,
                                                                 PackageField textField);
    /// Passes over a block of @p length bytes without reading it.
    Status<PackageReadError> SkipBlock(PackageField field, std::uint64_t length);

    bool AtEnd() const { return m_source.left() == 0; }
    /// Where the next field starts, from the start of the package.
    std::uint64_t offset() const { return m_nTotal - m_source.left(); }

private:
    Status<PackageReadError> Fits(std::uint64_t count, PackageField field) const;
    Status<PackageReadError> Check(const IoStatus& status, std::uint64_t count, PackageField field) const;

    ByteSource& m_source;
    std::uint64_t m_nTotal;
};

} // namespace korvel

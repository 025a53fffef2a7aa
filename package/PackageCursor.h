#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "package/PackageReadError.h"
#include "platform/ByteSource.h"

namespace korvel {

/// Reads a package's fields in file order from a ByteSource, for both package readers. Every
/// field is checked against the bytes left before anything is read or allocated for it, a block
/// is checked against its limit too, and a failed allocation is an error like the others. Each
/// call answers whether it succeeded; on failure @p error says which field failed and why.
class PackageCursor {
public:
    PackageCursor(ByteSource& source, PackageReadError& error);

    /// Reads an unsigned big-endian number of @p width bytes (1, 2 or 4).
    bool ReadBigEndian(std::size_t width, PackageField field, std::uint32_t& value);
    /// Reads a block of @p length bytes into @p block, refusing one larger than @p limit.
    bool ReadBlock(PackageField field, std::uint64_t length, std::uint64_t limit,
                   std::vector<std::uint8_t>& block);
    /// Passes over a block of @p length bytes without reading it.
    bool SkipBlock(PackageField field, std::uint64_t length);

    bool AtEnd() const { return m_source.left() == 0; }
    /// Where the next field starts, from the start of the package.
    std::uint64_t offset() const { return m_nTotal - m_source.left(); }

private:
    bool Fits(std::uint64_t count, PackageField field);
    bool Check(const IoStatus& status, std::uint64_t count, PackageField field);

    ByteSource& m_source;
    PackageReadError& m_error;
    std::uint64_t m_nTotal;
};

} // namespace korvel

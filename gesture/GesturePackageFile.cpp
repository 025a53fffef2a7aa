#include "gesture/GesturePackageFile.h"

#include "platform/RegularFileReader.h"

namespace korvel {

PackageFileReadResult ReadGesturePackageFile(const std::filesystem::path& path) {
    PackageFileReadResult result;
    const FileReadResult read = ReadRegularFile(path);
    result.file = read.status;
    if (read.status) {
        result.parse = ParseGesturePackage(read.bytes);
    }
    return result;
}

IoStatus WriteGesturePackageFile(const std::filesystem::path& path, const GesturePackage& package,
                                 const Guid& guid, const FileWriteOps& ops) {
    const auto layout = LayOutGesturePackage(package, guid);
    if (!layout) {
        return IoStatus::Failed(package.tagLine.size() > kMaxTagLineBytes
                                    ? "the tag line is longer than 65535 bytes"
                                    : "a part is 4 GiB or larger");
    }
    return WriteFileAtomically(path, layout->pieces, ops);
}

} // namespace korvel

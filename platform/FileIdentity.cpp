/*
 * Builds identities from stat data, by descriptor or by path, through one conversion so that the
 * two compare equal for the same unchanged file.
 */
#include "platform/FileIdentity.h"

namespace korvel {

FileIdentity FileIdentity::FromStat(const struct stat& st) {
    return FileIdentity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                        static_cast<std::uint64_t>(st.st_size), static_cast<std::int64_t>(st.st_mtim.tv_sec),
                        static_cast<std::int64_t>(st.st_mtim.tv_nsec)};
}

// Follows the opened file even after its path is renamed or replaced.
std::optional<FileIdentity> FileIdentity::OfOpenFile(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        return std::nullopt;
    }
    return FromStat(st);
}

// Any stat failure gives nothing, not just a missing file.
std::optional<FileIdentity> FileIdentity::OfPath(const std::filesystem::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        return std::nullopt;
    }
    return FromStat(st);
}

} // namespace korvel

#include "platform/AtomicFileWriter.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include "platform/ErrnoText.h"
#include "platform/UniqueFd.h"

namespace korvel {

namespace {

// Follows symbolic links (relative ones from the link's folder) so that saving through a link
// replaces the file it points to and leaves the link itself in place.
std::filesystem::path ResolveLinks(std::filesystem::path path) {
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code ec;
        const auto st = std::filesystem::symlink_status(path, ec);
        if (ec || !std::filesystem::is_symlink(st)) {
            break;
        }
        auto next = std::filesystem::read_symlink(path, ec);
        if (ec) {
            break;
        }
        path = next.is_absolute() ? next : path.parent_path() / next;
    }
    return path;
}

mode_t DefaultMode() {
    // umask can only be read by setting it; the lock keeps two writers from racing on it.
    static std::mutex lock;
    const std::lock_guard guard(lock);
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// Removes the temporary file unless the rename has consumed it.
class TemporaryFileGuard {
public:
    explicit TemporaryFileGuard(std::string path) : m_strPath(std::move(path)) {}
    TemporaryFileGuard(const TemporaryFileGuard&) = delete;
    TemporaryFileGuard& operator=(const TemporaryFileGuard&) = delete;
    ~TemporaryFileGuard() {
        if (!m_bReleased) {
            ::unlink(m_strPath.c_str());
        }
    }
    void release() { m_bReleased = true; }

private:
    std::string m_strPath;
    bool m_bReleased = false;
};

IoStatus WriteAll(int fd, std::span<const std::uint8_t> bytes, const FileWriteOps& ops) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ops.write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return IoStatus::Failed(ErrnoText(errno));
        }
        if (n == 0) {
            return IoStatus::Failed(ErrnoText(EIO));
        }
        done += static_cast<std::size_t>(n);
    }
    return IoStatus::Ok();
}

void SyncFolder(const std::filesystem::path& folder) {
    // Makes the rename itself durable. The new bytes are already on disk, so a failure here
    // cannot lose data and is not reported.
    UniqueFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.valid()) {
        ::fsync(dir.get());
    }
}

} // namespace

IoStatus WriteFileAtomically(const std::filesystem::path& target,
                             std::span<const std::span<const std::uint8_t>> pieces, const FileWriteOps& ops) {
    const std::filesystem::path path = ResolveLinks(target);
    struct stat old {};
    const bool existed = ::stat(path.c_str(), &old) == 0;
    if (existed && !S_ISREG(old.st_mode)) {
        return IoStatus::Failed(S_ISDIR(old.st_mode) ? "it is a folder" : "not a regular file");
    }
    if (!existed && errno != ENOENT) {
        return IoStatus::Failed(ErrnoText(errno));
    }

    std::filesystem::path folder = path.parent_path();
    if (folder.empty()) {
        folder = ".";
    }
    std::string temp = (folder / ("." + path.filename().string() + ".XXXXXX")).string();
    UniqueFd fd(::mkostemp(temp.data(), O_CLOEXEC));
    if (!fd.valid()) {
        return IoStatus::Failed(ErrnoText(errno));
    }
    TemporaryFileGuard guard(temp);

    if (existed) {
        // Keep the owner where allowed (only root may give a file away); the mode always.
        if (::fchown(fd.get(), old.st_uid, old.st_gid) != 0) {
            // Not fatal: the file then belongs to whoever saves it, as any new file would.
        }
        if (::fchmod(fd.get(), old.st_mode & 07777) != 0) {
            return IoStatus::Failed(ErrnoText(errno));
        }
    } else if (::fchmod(fd.get(), DefaultMode()) != 0) {
        return IoStatus::Failed(ErrnoText(errno));
    }
    for (const auto piece : pieces) {
        if (auto status = WriteAll(fd.get(), piece, ops); !status) {
            return status;
        }
    }
    if (ops.fsync(fd.get()) != 0) {
        return IoStatus::Failed(ErrnoText(errno));
    }
    if (fd.close() != 0) {
        return IoStatus::Failed(ErrnoText(errno));
    }
    if (ops.rename(temp.c_str(), path.c_str()) != 0) {
        return IoStatus::Failed(ErrnoText(errno));
    }
    guard.release();
    SyncFolder(folder);
    return IoStatus::Ok();
}

IoStatus WriteFileAtomically(const std::filesystem::path& target, std::span<const std::uint8_t> bytes,
                             const FileWriteOps& ops) {
    const std::span<const std::uint8_t> pieces[] = {bytes};
    return WriteFileAtomically(target, pieces, ops);
}

} // namespace korvel

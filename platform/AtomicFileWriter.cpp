#include "platform/AtomicFileWriter.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/ErrnoText.h"
#include "platform/UniqueFd.h"

namespace korvel {

int SystemOpenAt(int dirfd, const char* path, int flags, mode_t mode) {
    return ::openat(dirfd, path, flags, mode);
}

namespace {

IoStatus NotRegular(const struct stat& st) {
    return IoFailure(S_ISDIR(st.st_mode) ? "it is a folder" : "not a regular file");
}

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

mode_t DefaultMode() {
    // umask can only be read by setting it; the lock keeps two writers from racing on it.
    static std::mutex lock;
    const std::lock_guard guard(lock);
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// Our temporaries are named ".korvel-XXXXXX.tmp" whatever the target is called, so the name fits
// any folder and any target name, and a later save can recognise one that a killed save left.
constexpr std::string_view kTemporaryPrefix = ".korvel-";
constexpr std::string_view kTemporarySuffix = ".tmp";
constexpr std::string_view kTemporaryLetters = "abcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::size_t kTemporaryRandomLength = 6;
constexpr int kNameAttempts = 100;

std::string TemporaryName() {
    static std::mutex lock;
    static std::mt19937_64 random{std::random_device{}()};
    const std::lock_guard guard(lock);
    std::string name(kTemporaryPrefix);
    for (std::size_t i = 0; i < kTemporaryRandomLength; ++i) {
        name += kTemporaryLetters[random() % kTemporaryLetters.size()];
    }
    name += kTemporarySuffix;
    return name;
}

bool IsTemporaryName(std::string_view name) {
    if (name.size() != kTemporaryPrefix.size() + kTemporaryRandomLength + kTemporarySuffix.size() ||
        !name.starts_with(kTemporaryPrefix) || !name.ends_with(kTemporarySuffix)) {
        return false;
    }
    const auto random = name.substr(kTemporaryPrefix.size(), kTemporaryRandomLength);
    return random.find_first_not_of(kTemporaryLetters) == std::string_view::npos;
}

// True while @p name in @p dir is still the file open as @p fd.
bool NameIsFile(int dir, const std::string& name, int fd) {
    struct stat named {
    }, open{};
    return ::fstatat(dir, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && ::fstat(fd, &open) == 0 &&
           SameFile(named, open);
}

// Every temporary of ours is locked (flock) by the save that made it for as long as that save
// runs, so one that nobody holds was left by a save that was killed or lost power between
// naming its temporary and renaming it, and can go. Only regular files of the saving user are
// touched. The lock is held while removing, and a new temporary is checked after locking it,
// so a save that is just creating its own never loses it.
void RemoveStaleTemporaries(int dir, const FileWriteOps& ops) {
    UniqueFd listing(ops.openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0));
    if (!listing.valid()) {
        return;
    }
    const std::unique_ptr<DIR, int (*)(DIR*)> stream(::fdopendir(listing.get()), ::closedir);
    if (!stream) {
        return;
    }
    static_cast<void>(listing.release());
    std::vector<std::string> candidates;
    while (const dirent* entry = ::readdir(stream.get())) {
        if (IsTemporaryName(entry->d_name)) {
            candidates.emplace_back(entry->d_name);
        }
    }
    for (const auto& name : candidates) {
        UniqueFd fd(
            ops.openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0));
        struct stat st {};
        if (!fd.valid() || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
            continue;
        }
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) == 0 && NameIsFile(dir, name, fd.get())) {
            ::unlinkat(dir, name.c_str(), 0);
        }
    }
}

// The temporary file a replacing save writes: unnamed (O_TMPFILE) until it is complete where
// the file system allows, so that a crash leaves nothing behind; named from the start otherwise.
// Removes its name again unless the rename over the target has consumed it.
class Temporary {
public:
    explicit Temporary(int dir) : m_dir(dir) {}
    Temporary(const Temporary&) = delete;
    Temporary& operator=(const Temporary&) = delete;
    ~Temporary() { discard(); }

    int fd() const { return m_fd.get(); }
    const std::string& name() const { return m_strName; }
    bool valid() const { return m_fd.valid(); }

    /// Creates the file; returns 0 or the errno of the failure.
    int create(const FileWriteOps& ops) {
        const int error = createUnnamed(ops);
        // Kernels and file systems without O_TMPFILE say so in one of these ways.
        if (error == EOPNOTSUPP || error == EISDIR || error == EINVAL) {
            return createNamed(ops);
        }
        return error;
    }

    /// Gives an unnamed temporary its name, once it is complete and closed; returns 0 or errno.
    int giveName() {
        if (!m_strName.empty()) {
            return 0;
        }
        const std::string self = "/proc/self/fd/" + std::to_string(m_lock.get());
        for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
            std::string name = TemporaryName();
            int rc = ::linkat(AT_FDCWD, self.c_str(), m_dir, name.c_str(), AT_SYMLINK_FOLLOW);
            if (rc != 0 && errno == ENOENT) {
                // No /proc: the direct form, which needs CAP_DAC_READ_SEARCH.
                rc = ::linkat(m_lock.get(), "", m_dir, name.c_str(), AT_EMPTY_PATH);
            }
            if (rc == 0) {
                m_strName = std::move(name);
                return 0;
            }
            if (errno != EEXIST) {
                return errno;
            }
        }
        return EEXIST;
    }

    /// Closes the file and reports close()'s result, keeping a second descriptor that holds
    /// the lock (and lets an unnamed temporary be named) until the rename.
    int close() {
        m_lock.reset(::fcntl(m_fd.get(), F_DUPFD_CLOEXEC, 0));
        if (!m_lock.valid()) {
            return -1;
        }
        return m_fd.close();
    }

    /// The rename has moved the temporary over the target: nothing to remove any more.
    void consumed() {
        m_strName.clear();
        m_lock.reset();
    }

    void discard() {
        if (!m_strName.empty()) {
            ::unlinkat(m_dir, m_strName.c_str(), 0);
            m_strName.clear();
        }
        m_fd.reset();
        m_lock.reset();
    }

private:
    int createUnnamed(const FileWriteOps& ops) {
        UniqueFd fd(ops.openat(m_dir, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
        if (!fd.valid()) {
            return errno;
        }
        // Locked before it gets a name, so no other save can take it for a stale one.
        if (::flock(fd.get(), LOCK_EX) != 0) {
            return errno;
        }
        m_fd = std::move(fd);
        return 0;
    }

    int createNamed(const FileWriteOps& ops) {
        for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
            std::string name = TemporaryName();
            UniqueFd fd(
                ops.openat(m_dir, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
            if (!fd.valid()) {
                if (errno == EEXIST) {
                    continue;
                }
                return errno;
            }
            if (::flock(fd.get(), LOCK_EX) != 0) {
                const int error = errno;
                ::unlinkat(m_dir, name.c_str(), 0);
                return error;
            }
            // Another save may have found it unlocked and removed it before our lock: try anew.
            if (!NameIsFile(m_dir, name, fd.get())) {
                continue;
            }
            m_fd = std::move(fd);
            m_strName = std::move(name);
            return 0;
        }
        return EEXIST;
    }

    int m_dir;
    UniqueFd m_fd;
    UniqueFd m_lock;
    std::string m_strName;
};

IoStatus WriteAll(int fd, std::span<const std::uint8_t> bytes, const FileWriteOps& ops) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ops.write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return IoFailure(ErrnoText(errno));
        }
        if (n == 0) {
            return IoFailure(ErrnoText(EIO));
        }
        done += static_cast<std::size_t>(n);
    }
    return IoStatus();
}

IoStatus WritePieces(int fd, std::span<const std::span<const std::uint8_t>> pieces, const FileWriteOps& ops) {
    for (const auto piece : pieces) {
        if (auto status = WriteAll(fd, piece, ops); !status) {
            return status;
        }
    }
    return IoStatus();
}

// What a save writes: how many bytes, and how they are written to the file open at fd.
struct Content {
    std::uint64_t size = 0;
    std::function<IoStatus(int fd, const FileWriteOps& ops)> write;

    static Content Of(std::span<const std::span<const std::uint8_t>> pieces) {
        Content content;
        for (const auto piece : pieces) {
            content.size += piece.size();
        }
        content.write = [pieces](int fd, const FileWriteOps& ops) { return WritePieces(fd, pieces, ops); };
        return content;
    }

    // The bytes @p source holds, read a piece at a time as they are written.
    static Content Of(ByteSource& source) {
        Content content;
        content.size = source.left();
        content.write = [&source](int fd, const FileWriteOps& ops) {
            std::vector<std::uint8_t> piece(
                static_cast<std::size_t>(std::min<std::uint64_t>(source.left(), kCopyPieceBytes)));
            while (source.left() > 0) {
                const std::span<std::uint8_t> part = std::span(piece).first(
                    static_cast<std::size_t>(std::min<std::uint64_t>(source.left(), piece.size())));
                if (auto status = source.Read(part); !status) {
                    return status;
                }
                if (auto status = WriteAll(fd, part, ops); !status) {
                    return status;
                }
            }
            return IoStatus();
        };
        return content;
    }
};

// The file a save replaces or creates, as the kernel let us open it.
struct SaveTarget {
    UniqueFd file;             // the existing file open for writing; invalid when there is none
    struct stat old {};        // what it was when opened
    bool createdEmpty = false; // created through a dangling link by this save
    std::filesystem::path folder;
    std::string name;
};

// Opens the target for writing through its links, so that the kernel decides whether this user
// may write it (permissions, fs.protected_symlinks, read-only mounts) exactly as for `cp`, and
// finds the folder and name of the file that open reached.
IoStatus OpenTarget(const std::filesystem::path& target, const FileWriteOps& ops, SaveTarget& out) {
    constexpr int kFlags = O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC; // never block on a FIFO
    out.file.reset(ops.openat(AT_FDCWD, target.c_str(), kFlags, 0));
    if (!out.file.valid()) {
        const int error = errno;
        struct stat st {};
        if (error == ENOENT && ::lstat(target.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
            // A link to a file yet to be made: the kernel creates it where the link may lead.
            out.file.reset(ops.openat(AT_FDCWD, target.c_str(), kFlags | O_CREAT, 0666));
            if (!out.file.valid()) {
                return IoFailure(ErrnoText(errno));
            }
            out.createdEmpty = true;
        } else if (error == ENOENT) {
            out.folder = target.parent_path();
            if (out.folder.empty()) {
                out.folder = ".";
            }
            out.name = target.filename().string();
            return IoStatus();
        } else if (::stat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
            return NotRegular(st);
        } else {
            return IoFailure(ErrnoText(error));
        }
    }
    if (::fstat(out.file.get(), &out.old) != 0) {
        return IoFailure(ErrnoText(errno));
    }
    if (!S_ISREG(out.old.st_mode)) {
        return NotRegular(out.old);
    }
    // The kernel lets root write anything, and `cp` run as root replaces a read-only file, so
    // only other users are refused here; for them the open above normally refused already,
    // but some file systems (FUSE, network shares) leave permissions to the server.
    if (::geteuid() != 0 && (out.old.st_mode & 0222) == 0) {
        return IoFailure(ErrnoText(EACCES));
    }
    const std::unique_ptr<char, void (*)(void*)> real(::realpath(target.c_str(), nullptr), std::free);
    struct stat resolved {};
    if (!real || ::stat(real.get(), &resolved) != 0 || !SameFile(resolved, out.old)) {
        return IoFailure("the file was moved while it was being saved");
    }
    const std::filesystem::path path(real.get());
    out.folder = path.parent_path();
    out.name = path.filename().string();
    return IoStatus();
}

// A replacement must keep the file's owner and group: only root may give a file away, and a
// user may only pick a group they belong to. False when the temporary cannot have them.
bool KeepOwnership(int fd, const struct stat& old) {
    struct stat now {};
    if (::fstat(fd, &now) != 0) {
        return false;
    }
    const uid_t uid = now.st_uid == old.st_uid ? static_cast<uid_t>(-1) : old.st_uid;
    const gid_t gid = now.st_gid == old.st_gid ? static_cast<gid_t>(-1) : old.st_gid;
    if (uid == static_cast<uid_t>(-1) && gid == static_cast<gid_t>(-1)) {
        return true;
    }
    return ::fchown(fd, uid, gid) == 0;
}

// Writes the new bytes over the old ones in the file itself, for files whose identity a
// replacement cannot keep. The space is reserved first, so a full disk or quota is found before
// the first old byte is lost; what remains is a crash or an I/O error in the middle (or, for
// bytes read from a file as they are written, a read error), which leaves the file incomplete.
IoStatus WriteInPlace(int fd, const Content& content, const FileWriteOps& ops,
                      std::optional<FileIdentity>& saved) {
    const auto total = static_cast<off_t>(content.size);
    if (total > 0 && ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, total) != 0 &&
        (errno == ENOSPC || errno == EDQUOT || errno == EFBIG)) {
        return IoFailure(ErrnoText(errno));
    } // other failures only mean the file system cannot reserve space ahead
    if (::lseek(fd, 0, SEEK_SET) != 0) {
        return IoFailure(ErrnoText(errno));
    }
    if (auto status = content.write(fd, ops); !status) {
        return status;
    }
    if (::ftruncate(fd, total) != 0 || ops.fsync(fd) != 0) {
        return IoFailure(ErrnoText(errno));
    }
    saved = FileIdentity::OfOpenFile(fd);
    return IoStatus();
}

IoStatus Write(const std::filesystem::path& target, const Content& content, SaveIdentity* identity,
               const FileWriteOps& ops) {
    SaveTarget t;
    if (auto status = OpenTarget(target, ops, t); !status) {
        return status;
    }
    const bool existed = t.file.valid() && !t.createdEmpty;
    const FileIdentity* expected = identity && identity->expected ? &*identity->expected : nullptr;
    if (expected && existed && FileIdentity::FromStat(t.old) != *expected) {
        return IoFailure::ChangedOnDisk();
    }
    // A failed save must not leave behind the empty file it made through a link.
    struct RemoveCreated {
        SaveTarget& t;
        bool done = false;
        ~RemoveCreated() {
            struct stat now {};
            const auto path = t.folder / t.name;
            if (!done && t.createdEmpty && ::stat(path.c_str(), &now) == 0 && SameFile(now, t.old) &&
                now.st_size == 0) {
                ::unlink(path.c_str());
            }
        }
    } removeCreated{t};

    UniqueFd dir(ops.openat(AT_FDCWD, t.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0));
    if (!dir.valid()) {
        return IoFailure(ErrnoText(errno));
    }
    RemoveStaleTemporaries(dir.get(), ops);

    std::optional<FileIdentity> saved;
    // A replacement would split a hard link from its other names.
    bool inPlace = t.file.valid() && t.old.st_nlink > 1;
    Temporary temp(dir.get());
    if (!inPlace) {
        const int error = temp.create(ops);
        // A folder we may not create files in (but the file is writable): write in place.
        if (error == EACCES || error == EPERM) {
            inPlace = t.file.valid();
        }
        if (error != 0 && !inPlace) {
            return IoFailure(ErrnoText(error));
        }
    }
    if (!inPlace && t.file.valid() && !KeepOwnership(temp.fd(), t.old)) {
        inPlace = true;
    }
    if (inPlace) {
        temp.discard();
        auto status = WriteInPlace(t.file.get(), content, ops, saved);
        if (status) {
            removeCreated.done = true;
            if (identity) {
                identity->saved = saved;
            }
        }
        return status;
    }
    // After fchown, which clears the set-id bits.
    const mode_t mode = t.file.valid() ? t.old.st_mode & 07777 : DefaultMode();
    if (::fchmod(temp.fd(), mode) != 0) {
        return IoFailure(ErrnoText(errno));
    }
    if (auto status = content.write(temp.fd(), ops); !status) {
        return status;
    }
    if (ops.fsync(temp.fd()) != 0) {
        return IoFailure(ErrnoText(errno));
    }
    saved = FileIdentity::OfOpenFile(temp.fd());
    if (temp.close() != 0) {
        return IoFailure(ErrnoText(errno));
    }
    if (expected) {
        // Someone may have replaced the file while we wrote: ask rather than overwrite. (The
        // empty file this save made through a link is nobody else's.)
        struct stat now {};
        if (::fstatat(dir.get(), t.name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
            FileIdentity::FromStat(now) != *expected && !(t.createdEmpty && SameFile(now, t.old))) {
            return IoFailure::ChangedOnDisk();
        }
    }
    // Named as late as possible, so that a kill between naming and renaming, the one moment
    // that leaves a temporary behind for the next save to remove, is as short as can be. The
    // old file stays open until after the rename for the same reason: freeing its blocks then
    // happens when we close it, not inside the rename.
    const std::string to = (t.folder / t.name).string();
    if (const int error = temp.giveName(); error != 0) {
        return IoFailure(ErrnoText(error));
    }
    const std::string from = (t.folder / temp.name()).string();
    if (ops.rename(from.c_str(), to.c_str()) != 0) {
        return IoFailure(ErrnoText(errno));
    }
    temp.consumed();
    removeCreated.done = true;
    // Makes the rename itself durable. The new bytes are already on disk, so a failure here
    // cannot lose data and is not reported.
    ::fsync(dir.get());
    if (identity) {
        identity->saved = saved;
    }
    return IoStatus();
}

} // namespace

IoStatus WriteFileAtomically(const std::filesystem::path& target,
                             std::span<const std::span<const std::uint8_t>> pieces, const FileWriteOps& ops) {
    return Write(target, Content::Of(pieces), nullptr, ops);
}

IoStatus WriteFileAtomically(const std::filesystem::path& target, std::span<const std::uint8_t> bytes,
                             const FileWriteOps& ops) {
    const std::span<const std::uint8_t> pieces[] = {bytes};
    return Write(target, Content::Of(pieces), nullptr, ops);
}

IoStatus WriteFileAtomically(const std::filesystem::path& target, ByteSource& source,
                             const FileWriteOps& ops) {
    return Write(target, Content::Of(source), nullptr, ops);
}

IoStatus WriteFileAtomically(const std::filesystem::path& target,
                             std::span<const std::span<const std::uint8_t>> pieces, SaveIdentity& identity,
                             const FileWriteOps& ops) {
    return Write(target, Content::Of(pieces), &identity, ops);
}

} // namespace korvel

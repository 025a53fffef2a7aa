/*
 * Saves real files in temporary folders through WriteFileAtomically and judges the outcome by
 * content, inode, owner, mode and the number of folder entries left. Functions passed in
 * FileWriteOps stand in for system calls: some fail with a chosen errno, others look at or change
 * the folder and then call the kernel. Those that need data from a test take it from globals,
 * which must be set before the save. The tests of changed files pass a SaveIdentity in and read
 * the new identity back from it. The permission tests save in a forked child that has given up
 * root, because root passes the kernel's permission checks.
 */
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <grp.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/AtomicFileWriter.h"
#include "platform/UniqueFd.h"
#include "support/TempDir.h"

namespace korvel {
namespace {

using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;
using Bytes = std::vector<std::uint8_t>;

// Counts hidden names too, so a temporary left behind shows up, but does not look into subfolders.
// A folder that cannot be opened throws.
std::size_t EntriesIn(const std::filesystem::path& folder) {
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(folder), {}));
}

// Follows links, unlike StatOf below. The mask drops the file type and keeps the permission,
// set-id and sticky bits.
mode_t ModeOf(const std::filesystem::path& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_mode & 07777;
}

TEST(AtomicFileWriter, ReplacesTheWholeFileAndKeepsItsPermissions) {
    TempDir dir;
    const auto target = dir / "g.zrb";
    WriteBytes(target, Bytes(5000, 'o'));
    ::chmod(target.c_str(), 0640);
    // Two pieces, which must end up in the file joined in their order; the 5000 old bytes make any
    // leftover tail visible.
    const Bytes head = {'n', 'e'}, tail = {'w'};
    const std::span<const std::uint8_t> pieces[] = {head, tail};
    ASSERT_TRUE(WriteFileAtomically(target, pieces));
    EXPECT_EQ(ReadBytes(target), (Bytes{'n', 'e', 'w'})); // never longer than its own content
    EXPECT_EQ(ModeOf(target), 0640u);
    EXPECT_EQ(EntriesIn(dir.path()), 1u);
}

// Bytes made as they are read, a piece at a time; fails at @p failAt, when set. Counts the most it
// was asked for at once.
class CountingSource final : public ByteSource {
public:
    CountingSource(std::uint64_t size, std::uint64_t failAt) : m_nLeft(size), m_nFailAt(failAt) {}
    std::uint64_t left() const override { return m_nLeft; }
    IoStatus Read(std::span<std::uint8_t> out) override {
        largest = std::max(largest, out.size());
        // A read that would end past m_nFailAt fails as a whole and moves nothing. With the limit
        // at two pieces, the reads ending at one and two pieces succeed and the third fails; a
        // limit equal to the size never triggers.
        if (m_nDone + out.size() > m_nFailAt) {
            return IoFailure("Input/output error");
        }
        for (std::uint8_t& byte : out) {
            // The values repeat after 251 bytes, not 256, so a block of a power-of-two size that
            // is written twice or left out shifts what the test expects to find.
            byte = std::uint8_t(m_nDone++ % 251);
        }
        m_nLeft -= out.size();
        return IoStatus();
    }
    IoStatus Skip(std::uint64_t count) override {
        m_nLeft -= count;
        return IoStatus();
    }
    std::size_t largest = 0;

private:
    std::uint64_t m_nLeft;
    std::uint64_t m_nDone = 0;
    std::uint64_t m_nFailAt;
};

// A source is copied a piece at a time, never held whole, by the same steps as bytes in memory:
// a source that fails leaves the old file as it was.
TEST(AtomicFileWriter, CopiesASourceAPieceAtATime) {
    TempDir dir;
    const auto target = dir / "copy.wav";
    WriteBytes(target, Bytes{'o', 'l', 'd'});
    // Three full pieces and a rest of 7 bytes, so both full reads and a short last one take place.
    const std::uint64_t size = 3 * kCopyPieceBytes + 7;
    // Fails on the third piece, when two have already been read: the old file must survive a save
    // that is well under way.
    CountingSource failing(size, 2 * kCopyPieceBytes);
    EXPECT_EQ(WriteFileAtomically(target, failing).failure().reason(), "Input/output error");
    EXPECT_EQ(ReadBytes(target), (Bytes{'o', 'l', 'd'}));
    EXPECT_EQ(EntriesIn(dir.path()), 1u);

    CountingSource source(size, size);
    ASSERT_TRUE(WriteFileAtomically(target, source));
    // Equality shows both halves of the rule: full pieces are asked for, and never more than one
    // at once.
    EXPECT_EQ(source.largest, kCopyPieceBytes);
    const Bytes copied = ReadBytes(target);
    ASSERT_EQ(copied.size(), size);
    // Samples the content instead of comparing it all; byte 999, for instance, must be 999 % 251 =
    // 246.
    for (std::size_t i = 0; i < copied.size(); i += 999) {
        ASSERT_EQ(copied[i], std::uint8_t(i % 251)) << i;
    }
}

TEST(AtomicFileWriter, ANewFileGetsTheUmaskDefaults) {
    TempDir dir;
    // The umask belongs to the whole process, so it is put back right after the save. The check in
    // between is an EXPECT, because an ASSERT would leave the test before that. The expected mode
    // is 0666 without 022, that is 0644.
    const mode_t old = ::umask(022);
    EXPECT_TRUE(WriteFileAtomically(dir / "new.bin", Bytes{1, 2, 3}));
    ::umask(old);
    EXPECT_EQ(ModeOf(dir / "new.bin"), 0644u);
}

TEST(AtomicFileWriter, SavingThroughALinkReplacesItsTarget) {
    TempDir dir;
    std::filesystem::create_directory(dir / "real");
    WriteBytes(dir / "real" / "g.zrb", Bytes{'o', 'l', 'd'});
    // The link's text is relative, so it has to be resolved from the link's own folder and not
    // from the working directory.
    std::filesystem::create_symlink("real/g.zrb", dir / "link.zrb");
    ASSERT_TRUE(WriteFileAtomically(dir / "link.zrb", Bytes{'n', 'e', 'w'}));
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.zrb"));
    EXPECT_EQ(ReadBytes(dir / "real" / "g.zrb"), (Bytes{'n', 'e', 'w'}));
}

TEST(AtomicFileWriter, RefusesTargetsThatAreNotRegularFiles) {
    TempDir dir;
    std::filesystem::create_directory(dir / "folder.zrb");
    EXPECT_FALSE(WriteFileAtomically(dir / "folder.zrb", Bytes{1}));
    // A device must never be replaced by a rename, however it is named.
    const auto status = WriteFileAtomically("/dev/null", Bytes{1});
    EXPECT_FALSE(status);
    EXPECT_EQ(status.failure().reason(), "not a regular file");
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));
    // A missing parent folder is an error; the save does not create it.
    EXPECT_FALSE(WriteFileAtomically(dir / "missing-folder" / "g.zrb", Bytes{1}));
}

ssize_t FailingWrite(int, const void*, std::size_t) {
    errno = ENOSPC;
    return -1;
}
ssize_t ShortThenFailingWrite(int fd, const void* data, std::size_t size) {
    // The count outlives a call: odd calls write at most 3 bytes, even ones fail. A save of 10000
    // bytes thus gets 3 through, comes back for the other 9997 and meets the full disk.
    static int calls = 0;
    if (++calls % 2 == 1) {
        return ::write(fd, data, size > 3 ? 3 : size); // a partial write, then the disk fills
    }
    errno = ENOSPC;
    return -1;
}
int FailingFsync(int) {
    errno = EIO;
    return -1;
}
int FailingRename(const char*, const char*) {
    errno = EXDEV;
    return -1;
}

TEST(AtomicFileWriter, AFailedWriteLeavesTheOldFileByteIdentical) {
    struct Case {
        const char* what;
        FileWriteOps ops;
        const char* reason;
    };
    // Each case breaks one step and keeps the real calls for the others. In the last one the new
    // content is complete and synced, and still the target must be untouched, as only the rename
    // puts it in place.
    const Case cases[] = {
        {"write", {FailingWrite, ::fsync, ::rename}, "No space left on device"},
        {"partial write", {ShortThenFailingWrite, ::fsync, ::rename}, "No space left on device"},
        {"fsync", {::write, FailingFsync, ::rename}, "Input/output error"},
        {"rename", {::write, ::fsync, FailingRename}, "Invalid cross-device link"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        const auto target = dir / "g.zrb";
        // Old and new content differ in length and in every byte, so even a partly overwritten
        // target is noticed.
        const Bytes old(4096, 0x5A);
        WriteBytes(target, old);
        const auto status = WriteFileAtomically(target, Bytes(10000, 0x11), c.ops);
        EXPECT_FALSE(status) << c.what;
        EXPECT_EQ(status.failure().reason(), c.reason) << c.what;
        EXPECT_EQ(ReadBytes(target), old) << c.what;
        EXPECT_EQ(EntriesIn(dir.path()), 1u) << c.what << ": the temporary file is left behind";
    }
}

// ---- Who may write what: the kernel decides, and the file keeps what makes it itself ----

struct stat StatOf(const std::filesystem::path& path) {
    // lstat describes a link itself, not what it leads to. The structure starts zeroed, so a
    // missing path gives zeros.
    struct stat st {};
    ::lstat(path.c_str(), &st);
    return st;
}

// Opens of the target itself (at AT_FDCWD, not a folder) fail as the kernel fails an open
// through a link planted in a sticky folder, or of a file this user may not write.
int RefuseTarget(int dirfd, const char* path, int flags, mode_t mode) {
    if (dirfd == AT_FDCWD && (flags & O_DIRECTORY) == 0) {
        errno = EACCES;
        return -1;
    }
    return SystemOpenAt(dirfd, path, flags, mode);
}

// Creating anything in the folder fails, as in a folder without write permission.
int ReadOnlyFolder(int dirfd, const char* path, int flags, mode_t mode) {
    // O_TMPFILE contains the O_DIRECTORY bit, so testing for any common bit would also catch a
    // plain open of the folder. All its bits have to be set.
    if (dirfd != AT_FDCWD && ((flags & O_TMPFILE) == O_TMPFILE || (flags & O_CREAT) != 0)) {
        errno = EACCES;
        return -1;
    }
    return SystemOpenAt(dirfd, path, flags, mode);
}

// A file system without unnamed temporaries.
int NoTmpfile(int dirfd, const char* path, int flags, mode_t mode) {
    if ((flags & O_TMPFILE) == O_TMPFILE) {
        // The error the kernel gives where a file system has no O_TMPFILE; the save is then
        // expected to fall back to a named temporary.
        errno = EOPNOTSUPP;
        return -1;
    }
    return SystemOpenAt(dirfd, path, flags, mode);
}

TEST(AtomicFileWriter, ATargetTheKernelWillNotOpenForWritingIsRefusedWithItsReason) {
    TempDir dir;
    WriteBytes(dir / "victim", Bytes{'o', 'l', 'd'});
    std::filesystem::create_symlink(dir / "victim", dir / "x.wav");
    for (const char* name : {"x.wav", "victim"}) {
        // Only openat is replaced; the members not named keep the defaults of FileWriteOps.
        const auto status =
            WriteFileAtomically(dir / name, Bytes{'e', 'v', 'i', 'l'}, {.openat = RefuseTarget});
        EXPECT_FALSE(status) << name;
        EXPECT_EQ(status.failure().reason(), "Permission denied") << name;
    }
    EXPECT_EQ(ReadBytes(dir / "victim"), (Bytes{'o', 'l', 'd'}));
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "x.wav"));
    EXPECT_EQ(EntriesIn(dir.path()), 2u);
}

TEST(AtomicFileWriter, FifosAndDevicesAreRefusedWithoutWaitingForAReader) {
    TempDir dir;
    // Opening a FIFO for writing normally blocks until someone reads from it. Nobody does here, so
    // a blocking open would hang the test instead of failing it.
    ASSERT_EQ(::mkfifo((dir / "pipe.zrb").c_str(), 0600), 0);
    const auto status = WriteFileAtomically(dir / "pipe.zrb", Bytes{1});
    EXPECT_EQ(status.failure().reason(), "not a regular file");
    EXPECT_TRUE(std::filesystem::is_fifo(dir / "pipe.zrb"));
}

TEST(AtomicFileWriter, ALinkToAFileYetToBeMadeCreatesItWhereTheLinkLeads) {
    TempDir dir;
    std::filesystem::create_directory(dir / "real");
    // The link leads nowhere yet: its folder exists, the file does not. The save must create the
    // file there and leave the link alone.
    std::filesystem::create_symlink("real/new.zrb", dir / "link.zrb");
    ASSERT_TRUE(WriteFileAtomically(dir / "link.zrb", Bytes{'n', 'e', 'w'}));
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.zrb"));
    EXPECT_EQ(ReadBytes(dir / "real" / "new.zrb"), (Bytes{'n', 'e', 'w'}));

    // A failed save through such a link leaves no empty file behind.
    std::filesystem::create_symlink("real/other.zrb", dir / "other.zrb");
    EXPECT_FALSE(WriteFileAtomically(dir / "other.zrb", Bytes{1}, {.write = FailingWrite}));
    EXPECT_FALSE(std::filesystem::exists(dir / "real" / "other.zrb"));
    // The one entry is new.zrb from the first save.
    EXPECT_EQ(EntriesIn(dir / "real"), 1u);
}

TEST(AtomicFileWriter, NamesUpToTheFileSystemsLimitCanBeSaved) {
    TempDir dir;
    // 255 bytes is the usual limit of a name on Linux file systems. A temporary that added eight
    // characters to the target's name would just fit at 247 and no longer at 248, so the
    // temporary's name must not grow with the target's.
    for (const std::size_t length : {1, 247, 248, 254, 255}) {
        const auto target = dir / std::string(length, 'n');
        ASSERT_TRUE(WriteFileAtomically(target, Bytes{'a'})) << length;   // a new file
        const auto status = WriteFileAtomically(target, Bytes{'b', 'c'}); // and a replacement
        EXPECT_TRUE(status) << length << ": " << status.failure().reason();
        EXPECT_EQ(ReadBytes(target), (Bytes{'b', 'c'})) << length;
        std::filesystem::remove(target);
    }
    EXPECT_EQ(EntriesIn(dir.path()), 0u);
}

TEST(AtomicFileWriter, AHardLinkedFileIsWrittenInPlaceAndStaysLinked) {
    TempDir dir;
    WriteBytes(dir / "a.zrb", Bytes(3000, 'o'));
    std::filesystem::create_hard_link(dir / "a.zrb", dir / "b.zrb");
    // A rename would give a.zrb a new inode and leave b.zrb with the old content. An unchanged
    // inode and a link count of 2 show that both names still share one file.
    const ino_t inode = StatOf(dir / "a.zrb").st_ino;
    ASSERT_TRUE(WriteFileAtomically(dir / "a.zrb", Bytes{'n', 'e', 'w'}));
    EXPECT_EQ(ReadBytes(dir / "b.zrb"), (Bytes{'n', 'e', 'w'})); // shorter: the old tail is cut
    EXPECT_EQ(StatOf(dir / "a.zrb").st_ino, inode);
    EXPECT_EQ(StatOf(dir / "a.zrb").st_nlink, 2u);
    EXPECT_EQ(EntriesIn(dir.path()), 2u);

    // Failing in place is reported like any other failure.
    const auto status = WriteFileAtomically(dir / "a.zrb", Bytes(10, 'x'), {.write = FailingWrite});
    EXPECT_EQ(status.failure().reason(), "No space left on device");
}

TEST(AtomicFileWriter, AFolderThatRefusesNewFilesGetsTheBytesWrittenInPlace) {
    TempDir dir;
    const auto target = dir / "g.zrb";
    WriteBytes(target, Bytes(100, 'o'));
    const ino_t inode = StatOf(target).st_ino;
    ASSERT_TRUE(WriteFileAtomically(target, Bytes(200, 'n'), {.openat = ReadOnlyFolder}));
    EXPECT_EQ(ReadBytes(target), Bytes(200, 'n'));
    // The same inode proves that the bytes went into the existing file: with no temporary
    // possible, there was nothing to rename over it.
    EXPECT_EQ(StatOf(target).st_ino, inode);
    // A file that does not exist yet has nowhere else to go.
    EXPECT_EQ(WriteFileAtomically(dir / "new.zrb", Bytes{1}, {.openat = ReadOnlyFolder}).failure().reason(),
              "Permission denied");
    EXPECT_EQ(EntriesIn(dir.path()), 1u);
}

// ---- Temporaries: unnamed until complete, and none left over ----

std::filesystem::path g_watchedFolder;
// CountingWrite has the signature of write and no room for arguments of its own. The test sets the
// folder and clears the count before a save; the highest number of entries seen by any write call
// is left here.
std::size_t g_entriesWhileWriting = 0;

ssize_t CountingWrite(int fd, const void* data, std::size_t size) {
    g_entriesWhileWriting = std::max(g_entriesWhileWriting, EntriesIn(g_watchedFolder));
    return ::write(fd, data, size);
}

TEST(AtomicFileWriter, TheTemporaryHasNoNameWhileItIsBeingWritten) {
    TempDir dir;
    WriteBytes(dir / "g.zrb", Bytes{'o'});
    g_watchedFolder = dir.path();
    g_entriesWhileWriting = 0;
    ASSERT_TRUE(WriteFileAtomically(dir / "g.zrb", Bytes(5000, 'n'), {.write = CountingWrite}));
    EXPECT_EQ(g_entriesWhileWriting, 1u); // a kill at that moment would leave nothing behind
    // Without unnamed temporaries the named one shows, and is gone again after the save.
    g_entriesWhileWriting = 0;
    ASSERT_TRUE(
        WriteFileAtomically(dir / "g.zrb", Bytes(5000, 'm'), {.write = CountingWrite, .openat = NoTmpfile}));
    // The target and the named temporary beside it; the 1 above was the target alone.
    EXPECT_EQ(g_entriesWhileWriting, 2u);
    EXPECT_EQ(ReadBytes(dir / "g.zrb"), Bytes(5000, 'm'));
    EXPECT_EQ(EntriesIn(dir.path()), 1u);
}

TEST(AtomicFileWriter, TheNextSaveInAFolderRemovesTemporariesThatKilledSavesLeft) {
    // The clearing up must happen whether or not the save itself needs a named temporary.
    for (const bool unnamed : {true, false}) {
        TempDir dir;
        WriteBytes(dir / "g.zrb", Bytes{'o'});
        WriteBytes(dir / ".korvel-a1b2c3.tmp", Bytes(1000, 's')); // stale: nobody holds it
        WriteBytes(dir / ".korvel-d4e5f6.tmp", Bytes(1000, 'l')); // a save still running holds it
        // The lock lasts as long as this descriptor. A flock belongs to the open file description,
        // so it also holds off the save in this same process, which opens the file anew.
        const UniqueFd live(::open((dir / ".korvel-d4e5f6.tmp").c_str(), O_RDONLY | O_CLOEXEC));
        ASSERT_EQ(::flock(live.get(), LOCK_EX), 0);
        // Not ours: the user's own files that merely look alike.
        for (const char* name :
             {".korvel-a1b2c3.tmp~", ".korvel-A1B2C3.tmp", ".g.zrb.a1b2c3", ".korvel-abc.tmp"}) {
            // Each name misses the pattern in one way: a trailing character, upper case, another
            // prefix, or three characters where six belong.
            WriteBytes(dir / name, Bytes{'u'});
        }
        const auto status = WriteFileAtomically(dir / "other.zrb", Bytes{'n'},
                                                unnamed ? FileWriteOps{} : FileWriteOps{.openat = NoTmpfile});
        ASSERT_TRUE(status) << status.failure().reason();
        EXPECT_FALSE(std::filesystem::exists(dir / ".korvel-a1b2c3.tmp")) << unnamed;
        EXPECT_TRUE(std::filesystem::exists(dir / ".korvel-d4e5f6.tmp")) << unnamed;
        // The seven are g.zrb, the locked temporary, the four lookalikes and the new other.zrb;
        // only the stale temporary is gone.
        EXPECT_EQ(EntriesIn(dir.path()), 7u) << unnamed;
    }
}

// ---- Changed on disk ----

const Bytes kOld(100, 'o');
// Longer than kOld, so a save in place has to extend the file in one direction and cut it in the
// other.
const Bytes kNew(300, 'n');

// The identity works both ways: expected is what the target must still be, and saved receives the
// identity of the file after a successful save. A refused save leaves saved empty.
IoStatus SaveExpecting(const std::filesystem::path& target, SaveIdentity& identity, const Bytes& bytes,
                       const FileWriteOps& ops = {}) {
    const std::span<const std::uint8_t> pieces[] = {bytes};
    return WriteFileAtomically(target, pieces, identity, ops);
}

TEST(AtomicFileWriter, AFileChangedSinceItWasReadIsNotReplaced) {
    struct Case {
        const char* what;
        std::function<void(const std::filesystem::path&)> change;
    };
    // Each change shows in a different property. The rewrite keeps the length of 100 and shows in
    // the time, the replacement has the same bytes in another file, and the last one is a byte
    // longer.
    const Case cases[] = {
        {"rewritten in place", [](const auto& p) { WriteBytes(p, Bytes(100, 'x')); }},
        {"replaced by another file",
         [](const auto& p) {
             WriteBytes(p.string() + ".new", kOld);
             std::filesystem::rename(p.string() + ".new", p);
         }},
        {"grown", [](const auto& p) { WriteBytes(p, Bytes(101, 'o')); }},
    };
    for (const auto& c : cases) {
        TempDir dir;
        const auto target = dir / "g.zrb";
        WriteBytes(target, kOld);
        SaveIdentity identity{FileIdentity::OfPath(target), std::nullopt};
        ASSERT_TRUE(identity.expected);
        // Give the clock a chance to tick, so a rewrite of the same size shows in the time.
        ::usleep(20000);
        c.change(target);
        // Read after the change, since it is the other program's content that must survive the
        // refused save.
        const Bytes changed = ReadBytes(target);
        const IoStatus status = SaveExpecting(target, identity, kNew);
        EXPECT_FALSE(status) << c.what;
        EXPECT_TRUE(!status && status.failure().changedOnDisk()) << c.what;
        EXPECT_EQ(ReadBytes(target), changed) << c.what;
        EXPECT_FALSE(identity.saved) << c.what;
        EXPECT_EQ(EntriesIn(dir.path()), 1u) << c.what;
    }
}

TEST(AtomicFileWriter, AnUnchangedFileIsReplacedAndItsNewIdentityRemembered) {
    TempDir dir;
    const auto target = dir / "g.zrb";
    WriteBytes(target, kOld);
    SaveIdentity identity{FileIdentity::OfPath(target), std::nullopt};
    IoStatus status = SaveExpecting(target, identity, kNew);
    ASSERT_TRUE(status) << status.failure().reason();
    EXPECT_FALSE(!status && status.failure().changedOnDisk());
    EXPECT_EQ(ReadBytes(target), kNew);
    ASSERT_TRUE(identity.saved);
    EXPECT_EQ(identity.saved, FileIdentity::OfPath(target));

    // The next save expects what this one left, also when it writes in place.
    std::filesystem::create_hard_link(target, dir / "second-name.zrb");
    // What one save left becomes what the next expects. Clearing saved makes sure that the value
    // checked below comes from the second save.
    identity = SaveIdentity{identity.saved, std::nullopt};
    status = SaveExpecting(target, identity, kOld);
    ASSERT_TRUE(status) << status.failure().reason();
    EXPECT_EQ(identity.saved, FileIdentity::OfPath(target));

    // A file removed meanwhile has nothing on disk to lose.
    std::filesystem::remove(target);
    // The identity still expects a file, but the target is missing; that does not count as a
    // change, and the save creates it anew.
    status = SaveExpecting(target, identity, kNew);
    EXPECT_TRUE(status) << status.failure().reason();
    EXPECT_EQ(ReadBytes(target), kNew);
    // Also when it was reached through a link that now leads nowhere.
    std::filesystem::create_symlink("g.zrb", dir / "link.zrb");
    // Taken while the link still leads to a file; the target is removed only afterwards.
    identity = SaveIdentity{FileIdentity::OfPath(dir / "link.zrb"), std::nullopt};
    std::filesystem::remove(target);
    status = SaveExpecting(dir / "link.zrb", identity, kOld);
    EXPECT_TRUE(status) << status.failure().reason();
    EXPECT_EQ(ReadBytes(target), kOld);
}

// Arms the function below for a single swap: it is cleared after the first write, so later writes
// go straight to the kernel.
const std::filesystem::path* g_changedWhileWriting = nullptr;

ssize_t WriteWhileAnotherProgramReplacesTheFile(int fd, const void* data, std::size_t size) {
    if (g_changedWhileWriting != nullptr) {
        const auto other = g_changedWhileWriting->string() + ".other";
        WriteBytes(other, Bytes{'t', 'h', 'e', 'i', 'r', 's'});
        // The rename puts a different file under the target's name while the save is already
        // writing. A check made only before the first write would miss it, so the identity has to
        // be compared again before the target is replaced.
        std::filesystem::rename(other, *g_changedWhileWriting);
        g_changedWhileWriting = nullptr;
    }
    return ::write(fd, data, size);
}

TEST(AtomicFileWriter, AFileReplacedWhileTheSaveWritesIsNotReplacedEither) {
    TempDir dir;
    const auto target = dir / "g.zrb";
    WriteBytes(target, kOld);
    SaveIdentity identity{FileIdentity::OfPath(target), std::nullopt};
    g_changedWhileWriting = &target;
    const IoStatus status =
        SaveExpecting(target, identity, kNew, {.write = WriteWhileAnotherProgramReplacesTheFile});
    EXPECT_TRUE(!status && status.failure().changedOnDisk());
    EXPECT_EQ(ReadBytes(target), (Bytes{'t', 'h', 'e', 'i', 'r', 's'}));
    // The interrupted save's temporary is gone, and the other program's file took the target's
    // name.
    EXPECT_EQ(EntriesIn(dir.path()), 1u);
}

// ---- The real kernel, as an ordinary user ----

// The user the permission tests run as: nobody when the tests run as root (as on CI), where the
// kernel would otherwise allow everything; the current user otherwise.
uid_t OrdinaryUser() {
    return ::geteuid() == 0 ? 65534 : ::geteuid();
}

// Runs @p body in a child process as OrdinaryUser() and returns what it returned ("" when the
// child could not become that user: see OrdinaryUserAvailable).
std::string AsOrdinaryUser(const std::function<std::string()>& body) {
    // The child's result returns through this pipe as text. A failed gtest check inside the child
    // would be recorded only in the child's copy of the memory, so the body has to return what it
    // found.
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) {
        return "";
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(pipeFds[0]);
        std::string result;
        // The order matters: groups first, then the group id, the user id last, because without
        // root the first two are no longer allowed. Real, effective and saved ids are all set, so
        // the child cannot become root again.
        if (::geteuid() != 0 || (::setgroups(0, nullptr) == 0 && ::setresgid(65534, 65534, 65534) == 0 &&
                                 ::setresuid(65534, 65534, 65534) == 0)) {
            result = body();
        }
        // The child then leaves by _exit, which skips destructors and exit handlers; otherwise it
        // could remove the parent's temporary folder or print buffered output twice.
        const ssize_t written = ::write(pipeFds[1], result.data(), result.size());
        ::_exit(written == static_cast<ssize_t>(result.size()) ? 0 : 1);
    }
    ::close(pipeFds[1]);
    std::string result;
    char buffer[256];
    ssize_t n = 0;
    // Ends once the child's writing end is closed; the parent has already closed its own, or read
    // would wait for ever. Reading comes before waitpid, so a result larger than the pipe's buffer
    // cannot block both sides.
    while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0) {
        result.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(pipeFds[0]);
    int wstatus = 0;
    ::waitpid(pid, &wstatus, 0);
    return result;
}

// A machine may deny root the right to change its user (a container without CAP_SETUID).
bool OrdinaryUserAvailable() {
    // A child that could not change its user returns an empty text, which differs from "yes".
    return AsOrdinaryUser([] { return std::string("yes"); }) == "yes";
}

// Gives "saved" or the reason of the failure. The file is written by the child, so the parent sees
// the outcome on disk as well.
std::string SaveAsOrdinaryUser(const std::filesystem::path& target) {
    return AsOrdinaryUser([&] {
        const auto status = WriteFileAtomically(target, kNew);
        return status ? std::string("saved") : status.failure().reason();
    });
}

// A folder tree the ordinary user can reach.
void OpenUp(const TempDir& dir) {
    ::chmod(dir.path().c_str(), 0755);
}

void GiveTo(const std::filesystem::path& path, uid_t uid, gid_t gid) {
    // lchown changes a link itself and not its target. A failed ASSERT leaves only this helper;
    // the calling test goes on.
    ASSERT_EQ(::lchown(path.c_str(), uid, gid), 0) << path;
}

TEST(AtomicFileWriter, TheRealKernelRefusesAReadOnlyFileButNotOneInAReadOnlyFolder) {
    if (!OrdinaryUserAvailable()) {
        GTEST_SKIP() << "cannot run a process as an ordinary user here";
    }
    TempDir dir;
    OpenUp(dir);
    const auto folder = dir / "shared";
    std::filesystem::create_directory(folder);
    WriteBytes(folder / "read-only.zrb", kOld);
    WriteBytes(folder / "writable.zrb", kOld);
    if (::geteuid() == 0) {
        // As root, the tests' files would belong to root. The empty name stands for the folder
        // itself, so the ordinary user owns all three and only the modes decide.
        for (const char* p : {"", "read-only.zrb", "writable.zrb"}) {
            GiveTo(folder / p, OrdinaryUser(), 65534);
        }
    }
    ::chmod((folder / "read-only.zrb").c_str(), 0444);
    ::chmod(folder.c_str(), 0555);
    // The folder is now read-only and no temporary can be made in it, so a successful save must
    // keep this inode.
    const ino_t inode = StatOf(folder / "writable.zrb").st_ino;

    EXPECT_EQ(SaveAsOrdinaryUser(folder / "read-only.zrb"), "Permission denied");
    EXPECT_EQ(ReadBytes(folder / "read-only.zrb"), kOld);
    EXPECT_EQ(SaveAsOrdinaryUser(folder / "writable.zrb"), "saved");
    EXPECT_EQ(ReadBytes(folder / "writable.zrb"), kNew);
    EXPECT_EQ(StatOf(folder / "writable.zrb").st_ino, inode); // written in place
    EXPECT_EQ(EntriesIn(folder), 2u);
    ::chmod(folder.c_str(), 0755);

    // Root may write a read-only file, and replaces it as cp does, keeping its mode.
    if (::geteuid() == 0) {
        ASSERT_TRUE(WriteFileAtomically(folder / "read-only.zrb", kNew));
        EXPECT_EQ(ReadBytes(folder / "read-only.zrb"), kNew);
        EXPECT_EQ(ModeOf(folder / "read-only.zrb"), 0444u);
    }
}

TEST(AtomicFileWriter, AFileTheUserMayNotWriteIsNotReplacedThroughTheirOwnFolderOrALink) {
    if (!OrdinaryUserAvailable()) {
        GTEST_SKIP() << "cannot run a process as an ordinary user here";
    }
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to make a file that belongs to someone else";
    }
    // The folder is the user's, so a rename over the file would succeed; cp refuses.
    TempDir dir;
    OpenUp(dir);
    WriteBytes(dir / "theirs.zrb", kOld);
    GiveTo(dir.path(), OrdinaryUser(), 65534);
    // 12345 is neither root nor the ordinary user, and the file's group is not the user's either.
    // With mode 0644 the saver counts among the others, who may only read.
    GiveTo(dir / "theirs.zrb", 12345, 12345);
    ::chmod((dir / "theirs.zrb").c_str(), 0644);
    std::filesystem::create_symlink("theirs.zrb", dir / "link.zrb");
    GiveTo(dir / "link.zrb", OrdinaryUser(), 65534);
    for (const char* name : {"theirs.zrb", "link.zrb"}) {
        EXPECT_EQ(SaveAsOrdinaryUser(dir / name), "Permission denied") << name;
    }
    EXPECT_EQ(ReadBytes(dir / "theirs.zrb"), kOld);
    EXPECT_EQ(StatOf(dir / "theirs.zrb").st_uid, 12345u);
    EXPECT_EQ(EntriesIn(dir.path()), 2u);
}

TEST(AtomicFileWriter, AFileKeepsAnOwnerAndGroupItsSaverCouldNotGiveANewFile) {
    if (!OrdinaryUserAvailable()) {
        GTEST_SKIP() << "cannot run a process as an ordinary user here";
    }
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to make a file that belongs to someone else";
    }
    constexpr uid_t kOwner = 12345;
    constexpr gid_t kSharedGroup = 65534; // the ordinary user's group
    TempDir dir;
    OpenUp(dir);
    const auto target = dir / "team.zrb";
    WriteBytes(target, kOld);
    GiveTo(dir.path(), OrdinaryUser(), kSharedGroup);
    GiveTo(target, kOwner, kSharedGroup);
    ::chmod(target.c_str(), 0664);
    // The saver may write through the group bits of 0664, but a new file would belong to the
    // saver, and only root could give it back to 12345. Writing in place keeps owner, group and
    // inode.
    const ino_t inode = StatOf(target).st_ino;

    EXPECT_EQ(SaveAsOrdinaryUser(target), "saved");
    EXPECT_EQ(ReadBytes(target), kNew);
    EXPECT_EQ(StatOf(target).st_uid, kOwner);
    EXPECT_EQ(StatOf(target).st_gid, kSharedGroup);
    EXPECT_EQ(StatOf(target).st_ino, inode);

    // Root can give the new file the old owner, so its save stays an atomic replace.
    ASSERT_TRUE(WriteFileAtomically(target, kOld));
    // The old file still exists while the new one is made, so the two cannot share an inode
    // number.
    EXPECT_NE(StatOf(target).st_ino, inode);
    EXPECT_EQ(StatOf(target).st_uid, kOwner);
    EXPECT_EQ(StatOf(target).st_gid, kSharedGroup);
    EXPECT_EQ(ModeOf(target), 0664u);
}

bool ProtectedSymlinks() {
    std::ifstream in("/proc/sys/fs/protected_symlinks");
    int value = 0;
    // Also false when the file is missing or holds no number, so the test depending on it is
    // skipped.
    return in >> value && value != 0;
}

TEST(AtomicFileWriter, TheRealKernelRefusesAnotherUsersLinkInAStickyFolder) {
    if (!OrdinaryUserAvailable()) {
        GTEST_SKIP() << "cannot run a process as an ordinary user here";
    }
    if (::geteuid() != 0 || !ProtectedSymlinks()) {
        GTEST_SKIP() << "needs root (to plant another user's link) and fs.protected_symlinks = 1";
    }
    constexpr uid_t kAttacker = 12346;
    TempDir dir;
    OpenUp(dir);
    const auto home = dir / "home";
    const auto sticky = dir / "tmp";
    std::filesystem::create_directory(home);
    std::filesystem::create_directory(sticky);
    ::chmod(sticky.c_str(), 01777);
    WriteBytes(home / ".bashrc", kOld);
    GiveTo(home, OrdinaryUser(), 65534);
    // The user owns the file behind the link and could write it directly, so a refusal can only
    // come from the way through the link.
    GiveTo(home / ".bashrc", OrdinaryUser(), 65534);
    std::filesystem::create_symlink(home / ".bashrc", sticky / "x.wav");
    // With protected_symlinks on, a link in a sticky folder open to all is followed only if it
    // belongs to the user following it or to the folder's owner. Here the folder is root's, the
    // saver is 65534 and the link is 12346's, so neither holds.
    GiveTo(sticky / "x.wav", kAttacker, kAttacker);

    EXPECT_EQ(SaveAsOrdinaryUser(sticky / "x.wav"), "Permission denied");
    EXPECT_EQ(ReadBytes(home / ".bashrc"), kOld);
    EXPECT_TRUE(std::filesystem::is_symlink(sticky / "x.wav"));
}

} // namespace
} // namespace korvel

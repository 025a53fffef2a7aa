#include <filesystem>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QLockFile>
#include <QString>
#include <QSysInfo>

#include <gtest/gtest.h>

#include "platform/ProgramSettings.h"
#include "support/TempDir.h"

namespace korvel {
namespace {

QString LockIn(const test::TempDir& folder) {
    return QString::fromStdString((folder / "Korvel.conf.lock").string());
}

// A lock file left by a program killed between making it and writing who it was: empty, and
// held by no one. Qt would wait until it was 30 s old; it goes at once, even when just made.
TEST(ProgramSettings, AnEmptyLockNoOneHoldsIsRemoved) {
    const test::TempDir folder;
    const QString lock = LockIn(folder);
    QFile(lock).open(QIODevice::WriteOnly);
    ASSERT_TRUE(QFile::exists(lock));
    RemoveAbandonedLock(lock);
    EXPECT_FALSE(QFile::exists(lock));

    RemoveAbandonedLock(lock); // and where there is none, none is left behind
    EXPECT_FALSE(QFile::exists(lock));
}

// The id of a process of ours that has ended.
pid_t EndedProcess() {
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::_exit(0);
    }
    ::waitpid(pid, nullptr, 0);
    return pid;
}

// A lock file as Qt writes it for process @p pid of this machine: the process's id and name,
// the machine's name, its id and its boot's id.
QByteArray LockOf(pid_t pid) {
    return QByteArray::number(pid) + "\nzandro-korvel\n" + QSysInfo::machineHostName().toUtf8() + '\n' +
           QSysInfo::machineUniqueId() + '\n' + QSysInfo::bootUniqueId() + '\n';
}

// What a program killed while it saved the settings leaves beside them goes, so that Qt's own
// lock, as a settings save takes it, can be had at once. Qt removes a stale lock only while it
// holds "<lock>.rmlock", so a removal lock left behind would keep the next program's save waiting
// until it was 30 s old.
TEST(ProgramSettings, LocksLeftByAKilledSaveAreRemoved) {
    struct Left {
        const char* suffix; // after "Korvel.conf.lock"
        bool empty;         // killed before it wrote who it was, else an ended program's
    };
    struct Case {
        const char* what;
        std::vector<Left> files;
    };
    const Case cases[] = {
        {"an empty lock", {{"", true}}},
        {"an ended program's lock", {{"", false}}},
        {"an ended program's lock and an empty removal lock", {{"", false}, {".rmlock", true}}},
        {"an empty lock and an empty removal lock", {{"", true}, {".rmlock", true}}},
        {"an ended program's lock and removal lock", {{"", false}, {".rmlock", false}}},
        {"removal locks two deep", {{"", false}, {".rmlock", false}, {".rmlock.rmlock", true}}},
        {"removal locks three deep",
         {{"", false}, {".rmlock", false}, {".rmlock.rmlock", false}, {".rmlock.rmlock.rmlock", true}}},
        {"only an empty removal lock", {{".rmlock", true}}},
    };
    const pid_t ended = EndedProcess();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const test::TempDir folder;
        const QString lock = LockIn(folder);
        for (const Left& left : c.files) {
            QFile file(lock + QString::fromLatin1(left.suffix));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            if (!left.empty) {
                file.write(LockOf(ended));
            }
            // Old enough to be taken for left behind whatever the machine's speed, and still far
            // younger than Qt's own 30 s.
            ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-5),
                                         QFileDevice::FileModificationTime));
        }

        RemoveAbandonedLock(lock);
        for (const Left& left : c.files) {
            EXPECT_FALSE(QFile::exists(lock + QString::fromLatin1(left.suffix)))
                << "Korvel.conf.lock" << left.suffix;
        }
        QLockFile save(lock);
        EXPECT_TRUE(save.tryLock(0));
    }
}

// A lock that a program holds stays its own, however old its file looks.
TEST(ProgramSettings, AHeldLockIsKept) {
    const test::TempDir folder;
    const QString lock = LockIn(folder);
    QLockFile holder(lock);
    ASSERT_TRUE(holder.tryLock());
    QFile file(lock);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(
        file.setFileTime(QDateTime::currentDateTime().addSecs(-10), QFileDevice::FileModificationTime));
    file.close();

    RemoveAbandonedLock(lock);
    EXPECT_TRUE(QFile::exists(lock));
    EXPECT_TRUE(holder.isLocked());
    QLockFile other(lock);
    EXPECT_FALSE(other.tryLock());
}

// A removal lock that a program holds while it removes a stale lock stays its own, and so does
// the lock it is removing.
TEST(ProgramSettings, AHeldRemovalLockIsKept) {
    const test::TempDir folder;
    const QString lock = LockIn(folder);
    QFile(lock).open(QIODevice::WriteOnly);
    QLockFile remover(lock + QStringLiteral(".rmlock"));
    ASSERT_TRUE(remover.tryLock());

    RemoveAbandonedLock(lock);
    EXPECT_TRUE(QFile::exists(lock + QStringLiteral(".rmlock")));
    EXPECT_TRUE(remover.isLocked());
    EXPECT_TRUE(QFile::exists(lock));
}

} // namespace
} // namespace korvel

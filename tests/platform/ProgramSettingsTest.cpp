#include <filesystem>

#include <QDateTime>
#include <QFile>
#include <QLockFile>
#include <QString>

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

} // namespace
} // namespace korvel

// The lock a logger holds on its file: opened without emptying, emptied only
// once the lock is taken, refused to a second open while the first lasts,
// free again at its close, and never handed to a program started meanwhile.
#include "PlatformFileLock.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

bool writeAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

TEST(PlatformFileLock, OneHolderAtATimeAndEmptiedOnlyByIt)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("log.txt"));
    ASSERT_TRUE(writeAll(path, "kept\n"));

    PlatformFileLock first;
    ASSERT_TRUE(first.open(path));
    EXPECT_FALSE(first.file().isNull());
    EXPECT_EQ(contents(path), "kept\n");
    ASSERT_EQ(first.lockAndEmpty(), PlatformFileLock::Lock::taken);
    EXPECT_EQ(contents(path), "");
    QFile append(path);
    ASSERT_TRUE(append.open(QIODevice::Append) && append.write("row\n") == 4);
    append.close();

    // The same file under another name is the same file, and it is held.
    const QString link = folder.filePath(QStringLiteral("link.txt"));
    ASSERT_TRUE(QFile::link(path, link));
    PlatformFileLock second;
    ASSERT_TRUE(second.open(link));
    EXPECT_EQ(second.file(), first.file());
    EXPECT_EQ(second.lockAndEmpty(), PlatformFileLock::Lock::held);
    EXPECT_EQ(contents(path), "row\n");
    second.close();

    // A program started while the lock is held does not keep it.
    QProcess child;
    child.start(QStringLiteral("sleep"), {QStringLiteral("600")});
    ASSERT_TRUE(child.waitForStarted(60000));
    first.close();
    ASSERT_TRUE(second.open(path));
    EXPECT_EQ(second.lockAndEmpty(), PlatformFileLock::Lock::taken);
    EXPECT_EQ(contents(path), "");
    child.kill();
    child.waitForFinished(60000);
}

TEST(PlatformFileLock, DevicesAreTakenAsTheyAreAndMissingFoldersSayWhy)
{
    // A device keeps no contents: two opens both take it.
    PlatformFileLock first;
    PlatformFileLock second;
    ASSERT_TRUE(first.open(QStringLiteral("/dev/null")));
    ASSERT_TRUE(second.open(QStringLiteral("/dev/null")));
    EXPECT_EQ(first.lockAndEmpty(), PlatformFileLock::Lock::taken);
    EXPECT_EQ(second.lockAndEmpty(), PlatformFileLock::Lock::taken);

    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    PlatformFileLock missing;
    EXPECT_FALSE(missing.open(folder.filePath(QStringLiteral("missing/log.txt"))));
    EXPECT_EQ(missing.errorString(), QStringLiteral("No such file or directory"));
    EXPECT_TRUE(missing.file().isNull());
    EXPECT_FALSE(QFile::exists(folder.filePath(QStringLiteral("missing"))));
}

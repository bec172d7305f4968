#include "ScriptFile.h"
#include "QtPrinters.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

QString writeFile(const QTemporaryDir& folder, const QString& name, const QByteArray& bytes)
{
    const QString path = folder.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
    return path;
}

TEST(ScriptFile, ReadsUtf8UpToTheFirstZeroByte)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const struct
    {
        QByteArray bytes;
        QString text;
    } cases[] = {
        {QByteArray("u8=1\n\xC3\xA9\0u8=2\n\0", 15), QString::fromUtf8("u8=1\n\xC3\xA9")},
        {QByteArray("u8=1\r\nu8=2"), QStringLiteral("u8=1\r\nu8=2")},
        {QByteArray("\0u8=1", 5), QString()},
        {QByteArray(), QString()},
    };
    int index = 0;
    for (const auto& c : cases) {
        const QString path = writeFile(folder, QString::number(index++) + ".script", c.bytes);
        QString text = QStringLiteral("before");
        EXPECT_TRUE(ScriptFile::read(path, text)) << path.toStdString();
        EXPECT_EQ(text, c.text) << path.toStdString();
    }
}

// Only regular files are read: a FIFO would block the program, a folder or
// a device is no script.
TEST(ScriptFile, RefusesWhatIsNoReadableRegularFile)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString fifo = folder.filePath("fifo.script");
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString unreadable = writeFile(folder, "locked.script", "u8=1");
    ASSERT_TRUE(QFile::setPermissions(unreadable, QFileDevice::WriteOwner));
    const bool runsAsRoot = QFile(unreadable).open(QIODevice::ReadOnly);

    // One byte over the largest script, as a sparse file.
    const QString huge = writeFile(folder, "huge.script", "u8=1\n");
    ASSERT_TRUE(QFile::resize(huge, ScriptFile::maximumSize + 1));
    const QString largest = writeFile(folder, "largest.script", "u8=1\n");
    ASSERT_TRUE(QFile::resize(largest, ScriptFile::maximumSize));
    QString text;
    EXPECT_TRUE(ScriptFile::read(largest, text));
    EXPECT_EQ(text, "u8=1\n");

    QStringList paths{QString(), folder.filePath("missing.script"), folder.path(), fifo,
                      QStringLiteral("/dev/null"), huge};
    if (!runsAsRoot)
        paths << unreadable;
    for (const QString& path : paths) {
        QString text = QStringLiteral("kept");
        EXPECT_FALSE(ScriptFile::read(path, text)) << path.toStdString();
        EXPECT_EQ(text, "kept") << path.toStdString();
    }
}

} // namespace

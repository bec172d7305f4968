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
    // lossless: the text encodes back to the very bytes of the file.
    const struct
    {
        QByteArray bytes;
        QString text;
        bool lossless;
    } cases[] = {
        {QByteArray("u8=1\n\xC3\xA9\0u8=2\n\0", 15), QString::fromUtf8("u8=1\n\xC3\xA9"), false},
        {QByteArray("u8=1\r\nu8=2"), QStringLiteral("u8=1\r\nu8=2"), true},
        {QByteArray("\0u8=1", 5), QString(), false},
        {QByteArray(), QString(), true},
        // A non-breaking space and a character beyond the basic plane are
        // text like any other.
        {QByteArray("u8=1 # \xC2\xA0\xF0\x9F\x98\x80"), QString::fromUtf8("u8=1 # \xC2\xA0\xF0\x9F\x98\x80"),
         true},
        // A byte order mark is left out of the text, which then no longer
        // gives the file back.
        {QByteArray("\xEF\xBB\xBFu8=1"), QStringLiteral("u8=1"), false},
        // Latin-1, a sequence cut off at the end, an over-long form and a
        // lone surrogate are not UTF-8: each shows as a replacement.
        {QByteArray("# caf\xE9\n"), QString::fromUtf8("# caf\xEF\xBF\xBD\n"), false},
        {QByteArray("# \xC3"), QString::fromUtf8("# \xEF\xBF\xBD"), false},
        {QByteArray("# \xC0\xAF"), QString::fromUtf8("# \xEF\xBF\xBD\xEF\xBF\xBD"), false},
        {QByteArray("# \xED\xA0\x80"), QString::fromUtf8("# \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"), false},
    };
    int index = 0;
    for (const auto& c : cases) {
        const QString path = writeFile(folder, QString::number(index++) + ".script", c.bytes);
        SCOPED_TRACE(path.toStdString());
        QString text = QStringLiteral("before");
        EXPECT_TRUE(ScriptFile::read(path, text));
        EXPECT_EQ(text, c.text);
        bool lossless = !c.lossless;
        text = QStringLiteral("before");
        EXPECT_TRUE(ScriptFile::read(path, text, &lossless));
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(lossless, c.lossless);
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
        bool lossless = true;
        EXPECT_FALSE(ScriptFile::read(path, text)) << path.toStdString();
        EXPECT_FALSE(ScriptFile::read(path, text, &lossless)) << path.toStdString();
        EXPECT_EQ(text, "kept") << path.toStdString();
        EXPECT_TRUE(lossless) << path.toStdString();
    }
}

} // namespace

#include "Platform.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <ostream>

#include <unistd.h>

namespace {

// '@' in an expected name stands for the platform's plug-in suffix, so the
// table reads the same wherever it runs.
QString withSuffix(const char* pattern)
{
    return QString::fromUtf8(pattern).replace(QLatin1Char('@'), Platform::pluginSuffix());
}

struct NameCase
{
    const char* given;
    const char* expected;
};

void PrintTo(const NameCase& c, std::ostream* out)
{
    *out << '"' << c.given << '"';
}

class PlatformFileName : public ::testing::TestWithParam<NameCase>
{
};

TEST_P(PlatformFileName, MapsToTheLibraryOfThisSystem)
{
    const NameCase& c = GetParam();
    EXPECT_EQ(Platform::pluginFileName(withSuffix(c.given)), withSuffix(c.expected)) << c.given;
}

INSTANTIATE_TEST_SUITE_P(
    Names, PlatformFileName,
    ::testing::Values(
        NameCase{"PCom_Basic", "PCom_Basic@"},
        NameCase{"PCom_Basic@", "PCom_Basic@"},
        // A project made on Windows names the same library.
        NameCase{"PCom_Basic.dll", "PCom_Basic@"},
        NameCase{"plugins/PCom_Basic.dll", "plugins/PCom_Basic@"},
        // The test is case-sensitive and made before any trimming.
        NameCase{"PCom_Basic.DLL", "PCom_Basic.DLL@"},
        NameCase{" PCom_Basic ", " PCom_Basic @"},
        NameCase{"PCom_Basic.dll ", "PCom_Basic.dll @"},
        NameCase{"", "@"}));

TEST(Platform, FilePatternsCarryTheSuffix)
{
    EXPECT_EQ(Platform::pluginFilePattern(Platform::PluginFamily_GuiItem), withSuffix("PGuiItem_*@"));
    EXPECT_EQ(Platform::pluginFilePattern(Platform::PluginFamily_Protocol), withSuffix("PProtocol_*@"));
    EXPECT_EQ(Platform::pluginFilePattern(Platform::PluginFamily_Com), withSuffix("PCom_*@"));
}

TEST(Platform, PluginFolderIsBesideTheProgramOrTheProgramFolder)
{
    QTemporaryDir program;
    ASSERT_TRUE(program.isValid());
    const QString programPath = QDir(program.path()).absolutePath();

    // No subfolder: the program's own folder.
    EXPECT_EQ(Platform::pluginFolder(programPath), programPath);

    // A file named "plugins" is no folder either.
    QFile file(programPath + "/plugins");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_EQ(Platform::pluginFolder(programPath), programPath);

    ASSERT_TRUE(file.remove());
    ASSERT_TRUE(QDir(programPath).mkdir("plugins"));
    EXPECT_EQ(Platform::pluginFolder(programPath), programPath + "/plugins");
    EXPECT_EQ(Platform::pluginFolder(programPath + "/"), programPath + "/plugins");

    // This test program has its test plug-ins in "plugins" beside it.
    EXPECT_EQ(Platform::pluginFolder(), QCoreApplication::applicationDirPath() + "/plugins");
}

// The desktop opener is found on PATH, in the order of its folders, and
// only as an executable file.
TEST(Platform, DesktopOpenerIsFoundOnPath)
{
    EXPECT_EQ(Platform::desktopOpenerName(), "xdg-open");
    QTemporaryDir first;
    QTemporaryDir second;
    const auto makeOpener = [](const QTemporaryDir& folder, bool executable) {
        QFile file(folder.filePath("xdg-open"));
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.write("#!/bin/sh\n");
        file.close();
        const QFileDevice::Permissions readWrite = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
        return file.setPermissions(executable ? readWrite | QFileDevice::ExeOwner : readWrite);
    };
    ASSERT_TRUE(makeOpener(first, false));
    ASSERT_TRUE(makeOpener(second, true));
    const QByteArray oldPath = qgetenv("PATH");

    qputenv("PATH", QFile::encodeName(first.path() + ":" + second.path()));
    EXPECT_EQ(Platform::desktopOpener(), second.filePath("xdg-open"));
    EXPECT_TRUE(makeOpener(first, true));
    EXPECT_EQ(Platform::desktopOpener(), first.filePath("xdg-open"));
    qputenv("PATH", QFile::encodeName(QDir(second.path()).filePath("none")));
    EXPECT_EQ(Platform::desktopOpener(), QString());

    qputenv("PATH", oldPath);
}

} // namespace

// A write into a pipe whose reader has gone fails with EPIPE instead of
// ending the program; a program started afterwards still gets the default,
// so a pipeline it runs ends as it would anywhere else.
TEST(Platform, BrokenPipeFailsTheWriteAndStartedProgramsGetTheDefault)
{
    const auto previous = std::signal(SIGPIPE, SIG_DFL);
    Platform::ignoreBrokenPipes();
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    ::close(ends[0]);
    errno = 0;
    EXPECT_EQ(::write(ends[1], "x", 1), -1);
    EXPECT_EQ(errno, EPIPE);
    ::close(ends[1]);

    QProcess child;
    child.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("grep '^SigIgn:' /proc/self/status")});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QByteArray line = child.readAllStandardOutput().trimmed();
    bool parsed = false;
    const qulonglong ignored = line.mid(line.indexOf('\t') + 1).toULongLong(&parsed, 16);
    ASSERT_TRUE(parsed) << line.constData();
    EXPECT_EQ(ignored & (1ull << (SIGPIPE - 1)), 0u) << line.constData();
    std::signal(SIGPIPE, previous);
}

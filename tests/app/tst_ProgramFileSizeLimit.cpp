// The program itself under a file size limit far below what it writes, as
// `ulimit -f` sets one: a logger filling its file and the project save that
// follows fail with "File too large", and the program lives on to close
// normally. Only the program's own start can keep such a write from ending
// the process, so the real program runs, from a folder of its own with the
// real plug-ins and a test plug-in that drives it (ticks the logger, saves,
// starts a program that prints the signals it ignores, prints the log dock,
// closes the window).
#include "ProgramHost.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

#include <sys/resource.h>

namespace {

constexpr rlim_t sizeLimit = 1024;

// A generator ticking every millisecond into the signal a logger logs; the
// project as saved is larger than the limit.
const QByteArray project = R"(<root version="2.38">
    <signals>
        <var name="wave" type="float"/>
    </signals>
    <layout>
        <signalGenerator id="gen" update-interval="1" on="true">
            <signalGeneratorChannelSine id="sine" data-out="wave" frequency="1" amplitude="10"/>
        </signalGenerator>
        <logger id="log" path="log.txt">
            <loggerChannel id="column" data-in="wave"/>
        </logger>
    </layout>
    <config/>
</root>
)";

// Starts the program with the file size limit, and with the default action
// of SIGXFSZ whatever this process does with it, as a user's shell starts it.
class LimitedProcess : public QProcess
{
protected:
    void setupChildProcess() override
    {
        std::signal(SIGXFSZ, SIG_DFL);
        rlimit limit{};
        getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = sizeLimit;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
};

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

} // namespace

TEST(ProgramUnderFileSizeLimit, LoggerAndSaveFailWithFileTooLargeAndTheProgramLivesOn)
{
    QTemporaryDir host;
    QTemporaryDir work;
    ASSERT_TRUE(host.isValid() && work.isValid());
    const QString program = placeProgram(host.path());
    ASSERT_FALSE(program.isEmpty());
    ASSERT_TRUE(QFile::copy(QStringLiteral(KAVRIO_FILE_SIZE_DRIVER), host.filePath(QStringLiteral("kavrioTest.so"))));

    const QString projectPath = work.filePath(QStringLiteral("project.Kavrio"));
    const QString logPath = work.filePath(QStringLiteral("log.txt"));
    {
        QFile file(projectPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(project) == project.size());
    }

    LimitedProcess process;
    QProcessEnvironment environment = programEnvironment(work.path());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(environment);
    process.start(program, {QStringLiteral("-f"), projectPath});
    ASSERT_TRUE(process.waitForStarted(30000));
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished(10000);
        ADD_FAILURE() << "the program did not end";
    }
    const QString out = QString::fromUtf8(process.readAllStandardOutput());
    const QString err = QString::fromUtf8(process.readAllStandardError());
    const std::string output = (out + err).toStdString();

    // Alive until it closed its window: not ended by SIGXFSZ.
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << output;
    EXPECT_EQ(process.exitCode(), 0) << output;

    // A program it starts ignores neither SIGXFSZ nor SIGPIPE: both have
    // their default action there, as from a shell.
    const QRegularExpressionMatch ignored
        = QRegularExpression(QStringLiteral("child: SigIgn:\\s*([0-9a-f]+)")).match(out);
    ASSERT_TRUE(ignored.hasMatch()) << output;
    const quint64 mask = ignored.captured(1).toULongLong(nullptr, 16);
    EXPECT_EQ(mask & (quint64(1) << (SIGXFSZ - 1)), 0u) << "SIGXFSZ ignored: " << output;
    EXPECT_EQ(mask & (quint64(1) << (SIGPIPE - 1)), 0u) << "SIGPIPE ignored: " << output;

    const QString logged = out.mid(out.indexOf(QStringLiteral("--- log dock ---")));
    const QString stopped = QStringLiteral("Can't write file '%1': File too large. Logging stopped").arg(logPath);
    EXPECT_TRUE(logged.contains(stopped)) << output;
    EXPECT_TRUE(err.contains(stopped)) << output;
    EXPECT_TRUE(logged.contains(QStringLiteral("ERROR: Can't write file %1: File too large").arg(projectPath)))
        << output;

    // The log file stops within a line's length of the limit, after the
    // last line that fit whole: no line is cut.
    const QByteArray written = readAll(logPath);
    EXPECT_LE(written.size(), qint64(sizeLimit));
    EXPECT_GT(written.size(), qint64(sizeLimit) - 64);
    EXPECT_TRUE(written.startsWith("time\twave\t\n")) << written.left(100).toStdString();
    EXPECT_TRUE(written.endsWith('\n')) << written.right(100).toStdString();
    QList<QByteArray> lines = written.split('\n');
    lines.removeFirst();
    lines.removeLast();
    const QRegularExpression row(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d\\t-?[0-9.e+-]+\\t$"));
    EXPECT_FALSE(lines.isEmpty());
    for (const QByteArray& line : qAsConst(lines))
        EXPECT_TRUE(row.match(QString::fromUtf8(line)).hasMatch()) << line.toStdString();

    // The project file is the one written before the start.
    EXPECT_EQ(readAll(projectPath), project);
    EXPECT_EQ(QDir(work.path()).entryList(QDir::Files), QStringList({"log.txt", "project.Kavrio"}));
}

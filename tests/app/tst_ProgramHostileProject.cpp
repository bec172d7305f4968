// The program itself opening hostile project files from its command line,
// as a user's File > Open, a recent file or a tutorial link opens them: a
// few KB whose entities nest 100,000 or 3,000 levels deep once expanded, or
// expand to 80 million characters. Each is refused with its one line, and
// the program lives on, without overflowing its stack or freezing.
#include "EntityDeclarations.h"
#include "ProgramHost.h"
#include "WaitLimits.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Entities declared in the project's document type, used `count` times each
// in its layout.
QByteArray withEntities(const QByteArray& declarations, const QByteArray& uses)
{
    return "<!DOCTYPE root [" + declarations + "]><root version=\"2.38\"><layout>" + uses + "</layout><config/></root>";
}

QByteArray nestedByEntities(int count)
{
    return withEntities("<!ENTITY o \"" + QByteArray("<a>").repeated(1000) + "\"><!ENTITY c \""
                            + QByteArray("</a>").repeated(1000) + "\">",
                        QByteArray("&o;").repeated(count) + QByteArray("&c;").repeated(count));
}

// `count` entity declarations, the last used once.
QByteArray manyDeclarations(int count, bool chained)
{
    return withEntities(entityDeclarations(count, chained), lastEntityOf(count));
}

} // namespace

TEST(ProgramOpeningHostileProjects, RefusesEachInOneLineAndLivesOn)
{
    const struct
    {
        const char* name;
        QByteArray bytes;
        QString line; // its beginning, %1: the path
    } cases[] = {
        {"nested 100000 levels by two entities", nestedByEntities(100),
         "Error in the xml file '%1': elements nested deeper than 2048 levels. line "},
        {"nested 3000 levels by two entities", nestedByEntities(3),
         "Error in the xml file '%1': elements nested deeper than 2048 levels. line "},
        {"80 million characters from one entity",
         withEntities("<!ENTITY e \"" + QByteArray(4000, 'x') + "\">", QByteArray("&e;").repeated(20000)),
         "Error in the xml file '%1': entities expanding to more than 1048576 characters. line "},
        {"10 MB of flat entity declarations", manyDeclarations(436906, false),
         "Error in the xml file '%1': more than 256 entity declarations. line "},
        {"a chain of 100000 entities", manyDeclarations(100000, true),
         "Error in the xml file '%1': more than 256 entity declarations. line "},
        {"one entity past its length",
         withEntities("<!ENTITY a \"" + QByteArray(5000, 'x') + "\"><!ENTITY b \"&a;\"><!ENTITY c \"y\">", "&c;"),
         "Error in the xml file '%1': entity 'a' expanding to more than 4096 characters. line "},
    };
    QTemporaryDir host;
    QTemporaryDir work;
    ASSERT_TRUE(host.isValid() && work.isValid());
    const QString program = placeProgram(host.path());
    ASSERT_FALSE(program.isEmpty());

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = work.filePath(QStringLiteral("hostile.Kavrio"));
        {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(c.bytes) == c.bytes.size());
        }
        QProcess process;
        QProcessEnvironment environment = programEnvironment(work.path());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(program, {QStringLiteral("-f"), path});
        ASSERT_TRUE(process.waitForStarted(waitLimitMs));
        const QString line = c.line.arg(path);
        QString output;
        // Until the refusal is said, or the program has ended.
        waitUntil([&] {
            output += QString::fromUtf8(process.readAll());
            return output.contains(line) || process.state() == QProcess::NotRunning;
        });
        output += QString::fromUtf8(process.readAll());
        EXPECT_TRUE(output.contains(line)) << output.right(2000).toStdString();
        EXPECT_EQ(output.count(QStringLiteral("Error in the xml")), 1) << output.right(2000).toStdString();
        EXPECT_EQ(process.state(), QProcess::Running) << output.right(2000).toStdString();
        process.kill();
        process.waitForFinished(waitLimitMs);
    }
}

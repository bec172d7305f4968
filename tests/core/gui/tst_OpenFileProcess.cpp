// The external viewer: a real child process, the recording opener, started
// through PATH as the desktop's handler.
#include "MessageCapture.h"
#include "OpenFileProcess.h"
#include "QtPrinters.h"
#include "RecordingOpener.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class OpenFile : public ::testing::Test
{
protected:
    // Runs until the opener has ended and its output has been reported; a
    // child process may take long to start and end on a loaded machine.
    bool finish()
    {
        if (process.isReady())
            return finished.count() > 0;
        return finished.wait(60000);
    }

    RecordingOpener opener;
    MessageCapture messages;
    OpenFileProcess process{nullptr};
    QSignalSpy finished{&process, &OpenFileProcess::processFinished};
};

// A web link reaches the opener as its one argument, with "/" for every
// "\"; what the opener prints is logged under the link.
TEST_F(OpenFile, WebLinkArrivesWithSlashes)
{
    EXPECT_TRUE(process.openFile("https://example.org/docs\\manual page.pdf"));
    const QString link = "https://example.org/docs/manual page.pdf";
    EXPECT_FALSE(process.isReady());
    EXPECT_EQ(process.currentTarget(), link);
    ASSERT_TRUE(finish());

    EXPECT_EQ(opener.calls(), QList<QStringList>{{link}});
    const QStringList infos = messages.texts(QtInfoMsg);
    ASSERT_FALSE(infos.isEmpty());
    EXPECT_EQ(infos.first(), "Opening '" + link + "'");
    EXPECT_TRUE(infos.contains(link + ": opened " + link + "\n")) << infos.join('|').toStdString();
    EXPECT_TRUE(infos.contains(link + ": note " + link + "\n")) << infos.join('|').toStdString();
    EXPECT_TRUE(messages.texts(QtWarningMsg).isEmpty());
    EXPECT_TRUE(process.isReady());
    EXPECT_TRUE(process.currentTarget().isEmpty());
}

// A local file is started as its absolute path, so that a name beginning
// with "-" never reads as an option of the opener.
TEST_F(OpenFile, LocalFileArrivesAbsolute)
{
    QTemporaryDir folder;
    QFile file(folder.filePath("-manual.pdf"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(folder.path()));
    const bool started = process.openFile("-manual.pdf");
    QDir::setCurrent(previous);

    EXPECT_TRUE(started);
    ASSERT_TRUE(finish());
    const QString absolute = QDir(folder.path()).absoluteFilePath("-manual.pdf");
    EXPECT_EQ(opener.calls(), QList<QStringList>{{absolute}});
    EXPECT_TRUE(messages.contains(QtInfoMsg, "Opening '" + absolute + "'"));
}

// A missing local file starts nothing. The prefix test is case-sensitive:
// "HTTPS://" is a local path, and a missing one.
TEST_F(OpenFile, MissingLocalFileStartsNothing)
{
    for (const QString target : {"no/such/manual.pdf", "HTTPS://example.org/manual.pdf"}) {
        SCOPED_TRACE(target.toStdString());
        messages.clear();
        EXPECT_FALSE(process.openFile(target));
        EXPECT_EQ(messages.texts(QtWarningMsg),
                  QStringList{"Can't find file '" + QDir::cleanPath(QDir::current().absoluteFilePath(target)) + "'"});
        EXPECT_TRUE(process.isReady());
        EXPECT_EQ(process.state(), QProcess::NotRunning);
    }
    EXPECT_TRUE(opener.calls().isEmpty());
    EXPECT_EQ(finished.count(), 0);
}

// One opener at a time: a second call while the first runs names the first
// target and starts nothing.
TEST_F(OpenFile, SecondCallWhileRunningIsRefused)
{
    ASSERT_TRUE(process.openFile("https://example.org/first"));
    EXPECT_TRUE(process.openFile("https://example.org/second"));
    EXPECT_EQ(messages.texts(QtWarningMsg),
              QStringList{"Process not finished, can't open file https://example.org/first"});
    ASSERT_TRUE(finish());
    EXPECT_EQ(opener.calls(), QList<QStringList>{{"https://example.org/first"}});
}

// Without an opener on PATH the start fails. The object reports its end and
// is ready again, so that the next call runs.
TEST_F(OpenFile, FailedStartLeavesTheObjectReady)
{
    opener.setOnPath(false);
    EXPECT_TRUE(process.openFile("https://example.org/first"));
    ASSERT_TRUE(finish());
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(messages.texts(QtWarningMsg), QStringList{"The process failed to start (https://example.org/first)"});
    EXPECT_TRUE(process.isReady());
    EXPECT_TRUE(process.currentTarget().isEmpty());

    opener.setOnPath(true);
    messages.clear();
    finished.clear();
    EXPECT_TRUE(process.openFile("https://example.org/second"));
    ASSERT_TRUE(finish());
    EXPECT_EQ(opener.calls(), QList<QStringList>{{"https://example.org/second"}});
    EXPECT_TRUE(messages.texts(QtWarningMsg).isEmpty());
}

} // namespace

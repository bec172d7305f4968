// Routing of the program's message log into the log dock: a real main window
// with its log view, messages through Qt's own message functions, the echo
// on standard error read back from the file descriptor, and the fatal line
// read from a child process's standard output through a pipe.
#include "EditRefusals.h"
#include "LogBox.h"
#include "LogWindow.h"
#include "MainWindow.h"
#include "MessageHandler.h"
#include "QtPrinters.h"
#include "QvLog_Interface.h"

#include <QAbstractEventDispatcher>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDebug>
#include <QDeadlineTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTemporaryFile>
#include <QTextBlock>
#include <QTextCodec>
#include <QThread>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <string_view>
#include <thread>
#include <vector>

using namespace std::literals;

namespace {

// Points file descriptor 2 at a file while it lives: what the program
// writes to standard error can be read back byte for byte.
class StderrRedirect
{
public:
    explicit StderrRedirect(int target)
    {
        std::fflush(stderr);
        saved = ::dup(2);
        ::dup2(target, 2);
    }
    ~StderrRedirect() { release(); }

    void release()
    {
        if (saved < 0)
            return;
        std::fflush(stderr);
        ::dup2(saved, 2);
        ::close(saved);
        saved = -1;
    }

private:
    int saved = -1;
};

class StderrCapture
{
public:
    StderrCapture()
        : redirect((file.open(), file.handle()))
    {
    }

    QByteArray bytes()
    {
        redirect.release();
        QFile written(file.fileName());
        written.open(QIODevice::ReadOnly);
        return written.readAll();
    }

private:
    QTemporaryFile file;
    StderrRedirect redirect;
};

// Floods would fill the test log with their echo.
class StderrToNull
{
public:
    StderrToNull()
        : null(::open("/dev/null", O_WRONLY))
        , redirect(null)
    {
    }
    ~StderrToNull()
    {
        redirect.release();
        ::close(null);
    }

private:
    int null;
    StderrRedirect redirect;
};

// The local 8-bit encoding of a desktop that is not set to UTF-8: text that
// went through it would lose every character beyond Latin-1.
class LatinLocalEncoding
{
public:
    LatinLocalEncoding()
        : previous(QTextCodec::codecForLocale())
    {
        QTextCodec::setCodecForLocale(QTextCodec::codecForName("ISO-8859-1"));
    }
    ~LatinLocalEncoding() { QTextCodec::setCodecForLocale(previous); }

private:
    QTextCodec* previous;
};

// Runs the event loop until the messages waiting for the view are in it: the
// view takes them in batches, one pass after they arrive.
void settle()
{
    for (int pass = 0; pass < 3; ++pass)
        QCoreApplication::processEvents();
}

// Runs the event loop until the view's last line is `line`. A minute
// without it is a hang, not slowness.
bool waitForLastLine(const QPlainTextEdit* view, const QString& line)
{
    QDeadlineTimer deadline(60000);
    while (view->document()->lastBlock().text() != line) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// One message of the given kind straight into the installed handler, text
// as it is (zero characters included).
void emitMessage(QtMsgType type, const QString& text)
{
    const QMessageLogContext context(__FILE__, __LINE__, "emitMessage", "default");
    qt_message_output(type, context, text);
}

const QString begin = QStringLiteral("-- begin");
const QString end = QStringLiteral("-- end");

// ---------------------------------------------------------------------------
// Each kind, marker and text into the log view and onto standard error.

struct RoutingCase
{
    const char* name;
    QtMsgType type;
    std::string_view text; // UTF-8, may hold zero bytes
    // Handed to the info stream as a string argument, which quotes it.
    bool quotedByStream;
    const char* shown; // UTF-8; null when the message is dropped
};

const RoutingCase routingCases[] = {
    {"Warning", QtWarningMsg, "x"sv, false, ">>> WARNING  : x"},
    {"Critical", QtCriticalMsg, "x"sv, false, ">>> CRITICAL : x"},
    {"Info", QtInfoMsg, "abc"sv, false, "abc"},
    {"DebugIsDropped", QtDebugMsg, "abc"sv, false, nullptr},
    {"EmptyWarning", QtWarningMsg, ""sv, false, ">>> WARNING  : "},
    {"MarkerZeroStripped", QtInfoMsg, "[0]abc"sv, false, "abc"},
    {"MarkerOneDropped", QtInfoMsg, "[1]abc"sv, false, nullptr},
    {"MarkerTwoDropped", QtInfoMsg, "[2]abc"sv, false, nullptr},
    {"OtherBracketsKept", QtInfoMsg, "[3]abc"sv, false, "[3]abc"},
    {"MarkersOnlyInInfo", QtWarningMsg, "[1]abc"sv, false, ">>> WARNING  : [1]abc"},
    {"QuotedByTheStream", QtInfoMsg, "abc"sv, true, "abc"},
    {"QuotedWarning", QtWarningMsg, "\"x\""sv, false, ">>> WARNING  : x"},
    {"QuotesGoBeforeTheMarker", QtInfoMsg, "\"[1]abc\""sv, false, nullptr},
    {"LoneQuote", QtInfoMsg, "\""sv, false, "\""},
    {"LoneQuoteWarning", QtWarningMsg, "\""sv, false, ">>> WARNING  : \""},
    {"TwoQuotes", QtInfoMsg, "\"\""sv, false, ""},
    {"OpeningQuoteOnly", QtInfoMsg, "\"abc"sv, false, "\"abc"},
    {"ZeroCutsTheText", QtWarningMsg, "abc\0def"sv, false, ">>> WARNING  : abc"},
    {"ZeroInsideQuotes", QtInfoMsg, "\"abc\0def\""sv, false, "abc"},
    {"LeadingZero", QtCriticalMsg, "\0abc"sv, false, ">>> CRITICAL : "},
    {"PlaceMarkersKept", QtWarningMsg, "%1 of %2"sv, false, ">>> WARNING  : %1 of %2"},
    {"NonAsciiInfo", QtInfoMsg, u8"Grüße: Öltemperatur 25 °C → 温度 ✓ 😀"sv, false,
     u8"Grüße: Öltemperatur 25 °C → 温度 ✓ 😀"},
    {"NonAsciiWarning", QtWarningMsg, u8"Gerät »can0« getrennt"sv, false, u8">>> WARNING  : Gerät »can0« getrennt"},
};

void PrintTo(const RoutingCase& row, std::ostream* out)
{
    *out << row.name;
}

class MessageRouting : public ::testing::TestWithParam<RoutingCase>
{
protected:
    static void SetUpTestSuite()
    {
        encoding = new LatinLocalEncoding;
        window = new LogWindow;
    }
    static void TearDownTestSuite()
    {
        delete window;
        window = nullptr;
        delete encoding;
        encoding = nullptr;
    }
    void SetUp() override
    {
        // What the window's construction logged is not the test's.
        settle();
        window->view()->clear();
    }

    static LogWindow* window;
    static LatinLocalEncoding* encoding;
};

LogWindow* MessageRouting::window = nullptr;
LatinLocalEncoding* MessageRouting::encoding = nullptr;

TEST_P(MessageRouting, ShownInTheLogAndOnStandardError)
{
    const RoutingCase& row = GetParam();
    const QString text = QString::fromUtf8(row.text.data(), int(row.text.size()));

    StderrCapture echo;
    qInfo("%s", qPrintable(begin));
    if (row.quotedByStream)
        QMessageLogger(__FILE__, __LINE__, "stream").info() << text;
    else
        emitMessage(row.type, text);
    qInfo("%s", qPrintable(end));
    ASSERT_TRUE(waitForLastLine(window->view(), end));

    QStringList expectedLines{begin};
    QByteArray expectedEcho = begin.toUtf8() + '\n';
    if (row.shown) {
        expectedLines << QString::fromUtf8(row.shown);
        expectedEcho += QByteArray(row.shown) + '\n';
    }
    expectedLines << end;
    expectedEcho += end.toUtf8() + '\n';
    EXPECT_EQ(logLines(window->view()), expectedLines);
    EXPECT_EQ(echo.bytes(), expectedEcho);
}

INSTANTIATE_TEST_SUITE_P(Kinds, MessageRouting, ::testing::ValuesIn(routingCases),
                         [](const ::testing::TestParamInfo<RoutingCase>& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// A line that tells why an edit of the panel was refused goes where every
// line goes (the log view, standard error) and, in its own words without the
// log's mark, into the window's status bar: at once from the GUI thread,
// which refuses edits inside the gestures' handlers, and as soon as it
// arrives from another thread. The log box stays hidden: coming up, it
// would squeeze the panel under the pointer. Other lines leave the status
// bar alone.

struct RefusalCase
{
    const char* name;
    QtMsgType type;
    bool refusal; // logged through the category of edit refusals
    bool otherThread;
    const char* text;
    const char* logged;
    const char* status; // what the status bar shows; empty: nothing
};

const RefusalCase refusalCases[] = {
    {"Warning", QtWarningMsg, true, false, "Label 'Top' was not moved: it is logging",
     ">>> WARNING  : Label 'Top' was not moved: it is logging", "Label 'Top' was not moved: it is logging"},
    {"Critical", QtCriticalMsg, true, false, "Group 'G' was not replaced",
     ">>> CRITICAL : Group 'G' was not replaced", "Group 'G' was not replaced"},
    {"Info", QtInfoMsg, true, false, "[0]Nothing was dropped", "Nothing was dropped", "Nothing was dropped"},
    {"DetailInfoDropped", QtInfoMsg, true, false, "[1]Nothing was dropped", nullptr, ""},
    {"FromAnotherThread", QtWarningMsg, true, true, "Logger 'Recorder' was not moved: it is logging",
     ">>> WARNING  : Logger 'Recorder' was not moved: it is logging",
     "Logger 'Recorder' was not moved: it is logging"},
    {"PlainWarning", QtWarningMsg, false, false, "Port closed", ">>> WARNING  : Port closed", ""},
};

void PrintTo(const RefusalCase& row, std::ostream* out)
{
    *out << row.name;
}

class EditRefusalRouting : public ::testing::TestWithParam<RefusalCase>
{
protected:
    static void SetUpTestSuite() { window = new LogWindow; }
    static void TearDownTestSuite()
    {
        delete window;
        window = nullptr;
    }
    void SetUp() override
    {
        settle();
        window->view()->clear();
        window->window->statusBar()->clearMessage();
    }

    static LogWindow* window;
};

LogWindow* EditRefusalRouting::window = nullptr;

TEST_P(EditRefusalRouting, InTheStatusBarTheLogAndOnStandardError)
{
    const RefusalCase& row = GetParam();
    const QString text = QString::fromUtf8(row.text);
    QStatusBar* statusBar = window->window->statusBar();
    const QByteArray category(row.refusal ? editRefusals().categoryName() : "default");
    const auto emitLine = [&] {
        const QMessageLogContext context(__FILE__, __LINE__, "emitLine", category.constData());
        qt_message_output(row.type, context, text);
    };

    StderrCapture echo;
    qInfo("%s", qPrintable(begin));
    if (row.otherThread) {
        std::thread(emitLine).join();
        QDeadlineTimer deadline(60000);
        while (statusBar->currentMessage() != QString::fromUtf8(row.status) && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    } else {
        emitLine();
    }
    // From the GUI thread before the event loop ran again.
    EXPECT_EQ(statusBar->currentMessage(), QString::fromUtf8(row.status));
    qInfo("%s", qPrintable(end));
    ASSERT_TRUE(waitForLastLine(window->view(), end));
    settle();

    QStringList expectedLines{begin};
    QByteArray expectedEcho = begin.toUtf8() + '\n';
    if (row.logged) {
        expectedLines << QString::fromUtf8(row.logged);
        expectedEcho += QByteArray(row.logged) + '\n';
    }
    expectedLines << end;
    expectedEcho += end.toUtf8() + '\n';
    EXPECT_EQ(logLines(window->view()), expectedLines);
    EXPECT_EQ(echo.bytes(), expectedEcho);
    EXPECT_TRUE(window->window->getLogDock()->isHidden());
}

INSTANTIATE_TEST_SUITE_P(Kinds, EditRefusalRouting, ::testing::ValuesIn(refusalCases),
                         [](const ::testing::TestParamInfo<RefusalCase>& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// The log sink and the message log write into one view: every line stands
// where it was made, whichever way it came. The GUI thread's messages, and a
// message another thread has handed over (its carrier still on the way), go
// in before the sink's next line; a continued sink line continues the line
// made before it; the carrier's arrival adds nothing.

TEST(MessageRoutingOrder, SinkLinesAndMessagesInTheOrderMade)
{
    StderrToNull quiet;
    LogWindow window;
    settle();
    window.view()->clear();

    qInfo("made first, by the GUI thread");
    qvLog->log(QvLog_Interface::Type_info, QStringLiteral("made second, by the sink"));
    std::thread([] { qWarning("made third, by a worker"); }).join();
    qvLog->log(QvLog_Interface::Type_error, QStringLiteral("made fourth, by the sink"));
    qCritical("made fifth, by the GUI thread");
    qvLog->log(QvLog_Interface::Type_append, QStringLiteral(", continued by the sink"));

    const QStringList expected{QStringLiteral("made first, by the GUI thread"),
                               QStringLiteral("made second, by the sink"),
                               QStringLiteral(">>> WARNING  : made third, by a worker"),
                               QStringLiteral("ERROR: made fourth, by the sink"),
                               QStringLiteral(">>> CRITICAL : made fifth, by the GUI thread, continued by the sink")};
    EXPECT_EQ(logLines(window.view()), expected);
    // Nothing is left waiting to come in twice.
    settle();
    EXPECT_EQ(logLines(window.view()), expected);
}

// ---------------------------------------------------------------------------
// Messages from other threads.

class MessageRoutingThreads : public ::testing::Test
{
protected:
    void SetUp() override
    {
        settle();
        window.view()->clear();
    }

    LogWindow window;
};

// Lines of one emitter ("<tag> <n>") among the view's lines, as numbers.
std::vector<int> numbersOf(const QStringList& lines, const QString& tag)
{
    std::vector<int> numbers;
    const QString prefix = QStringLiteral(">>> WARNING  : %1 ").arg(tag);
    for (const QString& line : lines)
        if (line.startsWith(prefix))
            numbers.push_back(line.mid(prefix.size()).toInt());
    return numbers;
}

std::vector<int> range(int from, int to)
{
    std::vector<int> numbers;
    for (int n = from; n < to; ++n)
        numbers.push_back(n);
    return numbers;
}

// The worker threads post while the GUI thread appends. Each thread's
// lines arrive in the order it emitted them, and a message emitted after
// the threads have ended comes after all of theirs. The thread without a
// running event loop has nothing left waiting for it: no carrier stays
// behind to be deleted later.
TEST_F(MessageRoutingThreads, WarningsArriveInEmissionOrder)
{
    constexpr int count = 300;
    StderrToNull quiet;
    std::atomic<int> running{2};
    bool leftWaiting = true;
    std::unique_ptr<QThread> qthread(QThread::create([&running, &leftWaiting] {
        // What the thread's start left waiting is not the messages'.
        QCoreApplication::processEvents();
        for (int n = 0; n < count; ++n)
            qWarning("QThread %d", n);
        leftWaiting = QThread::currentThread()->eventDispatcher()->hasPendingEvents();
        --running;
    }));
    qthread->start();
    std::thread worker([&running] {
        for (int n = 0; n < count; ++n)
            qWarning("std::thread %d", n);
        --running;
    });
    while (running > 0)
        QCoreApplication::processEvents();
    qthread->wait();
    worker.join();
    qWarning("after the threads");
    ASSERT_TRUE(waitForLastLine(window.view(), QStringLiteral(">>> WARNING  : after the threads")));

    const QStringList lines = logLines(window.view());
    EXPECT_EQ(lines.size(), 2 * count + 1);
    EXPECT_EQ(numbersOf(lines, QStringLiteral("QThread")), range(0, count));
    EXPECT_EQ(numbersOf(lines, QStringLiteral("std::thread")), range(0, count));
    EXPECT_FALSE(leftWaiting);
}

// Several threads emit more lines than the view keeps while the GUI thread
// appends them: nothing crashes or hangs, and the view holds the newest
// 100,000 lines, each thread's in order and up to its last.
TEST_F(MessageRoutingThreads, FloodKeepsTheNewestLines)
{
    constexpr int maximumLines = 100000;
    constexpr int threadCount = 4;
    constexpr int perThread = maximumLines / threadCount + 500;
    ASSERT_EQ(window.view()->maximumBlockCount(), maximumLines);

    StderrToNull quiet;
    std::atomic<int> running{threadCount};
    auto emitter = [&running](int thread) {
        return [&running, thread] {
            for (int n = 0; n < perThread; ++n)
                qWarning("thread%d %d", thread, n);
            --running;
        };
    };
    std::vector<std::unique_ptr<QThread>> qthreads;
    std::vector<std::thread> workers;
    for (int thread = 0; thread < threadCount; ++thread) {
        if (thread % 2 == 0) {
            qthreads.emplace_back(QThread::create(emitter(thread)));
            qthreads.back()->start();
        } else {
            workers.emplace_back(emitter(thread));
        }
    }
    while (running > 0)
        QCoreApplication::processEvents();
    for (auto& qthread : qthreads)
        qthread->wait();
    for (auto& worker : workers)
        worker.join();
    qWarning("flood done");
    ASSERT_TRUE(waitForLastLine(window.view(), QStringLiteral(">>> WARNING  : flood done")));

    const QStringList lines = logLines(window.view());
    ASSERT_EQ(lines.size(), maximumLines);
    int kept = 0;
    for (int thread = 0; thread < threadCount; ++thread) {
        const std::vector<int> numbers = numbersOf(lines, QStringLiteral("thread%1").arg(thread));
        ASSERT_FALSE(numbers.empty());
        EXPECT_EQ(numbers, range(numbers.front(), perThread)) << "thread " << thread;
        kept += int(numbers.size());
    }
    EXPECT_EQ(kept, maximumLines - 1);
}

// Threads that keep writing while the window goes hand nothing to it once it
// is let go, and nothing to a window that is half destroyed.
TEST(MessageRoutingLifetime, ThreadsWritingWhileTheWindowGoes)
{
    StderrToNull quiet;
    for (int round = 0; round < 3; ++round) {
        auto window = std::make_unique<LogWindow>();
        std::atomic<bool> stop{false};
        std::vector<std::thread> writers;
        for (int thread = 0; thread < 4; ++thread)
            writers.emplace_back([&stop] {
                while (!stop)
                    qWarning("writing while the window goes");
            });
        QCoreApplication::processEvents();
        window.reset();
        stop = true;
        for (std::thread& writer : writers)
            writer.join();
        EXPECT_EQ(g_mainWindow, nullptr);
    }
}

// ---------------------------------------------------------------------------
// Before the window exists and after it is gone, Qt's own handler prints the
// message; nothing reaches the destroyed window or its view.

TEST(MessageRoutingLifetime, QtsOwnPathWithoutTheWindow)
{
    ASSERT_EQ(g_mainWindow, nullptr);
    StderrCapture before;
    qWarning("before the window");
    const QByteArray beforeEcho = before.bytes();
    EXPECT_TRUE(beforeEcho.contains("before the window"));
    EXPECT_FALSE(beforeEcho.contains(">>>"));

    auto window = std::make_unique<LogWindow>();
    ASSERT_EQ(g_mainWindow, window->window.get());
    // Posted to the window, which goes before the event loop runs again.
    qWarning("while the window is closing");
    std::thread([] { qWarning("from a thread while the window is closing"); }).join();
    window.reset();
    EXPECT_EQ(g_mainWindow, nullptr);
    EXPECT_EQ(g_messageTextEdit, nullptr);

    StderrCapture after;
    qWarning("after the window");
    std::thread([] { qWarning("from a thread after the window"); }).join();
    QCoreApplication::processEvents();
    const QByteArray afterEcho = after.bytes();
    EXPECT_TRUE(afterEcho.contains("after the window"));
    EXPECT_TRUE(afterEcho.contains("from a thread after the window"));
    EXPECT_FALSE(afterEcho.contains(">>>"));
}

// ---------------------------------------------------------------------------
// A fatal message ends the program. The test binary runs itself as a child
// that builds the window and calls qFatal; the fatal line must be on the
// child's standard output, read through a pipe, however the process ends.

// The child's side: runs only when started by MessageRoutingFatal.
TEST(MessageRoutingFatalChild, DISABLED_EndsInFatal)
{
    const QByteArray thread = qgetenv("KAVRIO_TEST_FATAL_THREAD");
    const QByteArray text = QByteArray::fromHex(qgetenv("KAVRIO_TEST_FATAL_TEXT"));
    if (thread.isEmpty())
        GTEST_SKIP() << "the child of MessageRoutingFatal";
    LatinLocalEncoding encoding;
    LogWindow window;
    if (thread == "worker")
        std::thread([&text] { qFatal("%s", text.constData()); }).join();
    else
        qFatal("%s", text.constData());
}

struct FatalCase
{
    const char* name;
    const char* thread;
    const char* text; // UTF-8
};

const FatalCase fatalCases[] = {
    {"GuiThread", "gui", u8"Can not create default check box item. Prüfen Sie die Installation ✗"},
    {"WorkerThread", "worker", "Receive queue of port can0 corrupted"},
};

void PrintTo(const FatalCase& row, std::ostream* out)
{
    *out << row.name;
}

class MessageRoutingFatal : public ::testing::TestWithParam<FatalCase>
{
};

TEST_P(MessageRoutingFatal, LineOnStandardOutputAndAbnormalEnd)
{
    const FatalCase& row = GetParam();
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("KAVRIO_TEST_FATAL_THREAD"), QString::fromLatin1(row.thread));
    // Hex, so that the text reaches the child byte for byte whatever the
    // local encoding.
    environment.insert(QStringLiteral("KAVRIO_TEST_FATAL_TEXT"), QString::fromLatin1(QByteArray(row.text).toHex()));
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_also_run_disabled_tests"),
                 QStringLiteral("--gtest_filter=MessageRoutingFatalChild.DISABLED_EndsInFatal")});
    ASSERT_TRUE(child.waitForFinished(120000));

    const QByteArray output = child.readAllStandardOutput();
    EXPECT_TRUE(output.contains(QByteArray(">>> FATAL    : ") + row.text + '\n'))
        << output.constData() << "\n--- standard error:\n"
        << child.readAllStandardError().constData();
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);
}

INSTANTIATE_TEST_SUITE_P(Threads, MessageRoutingFatal, ::testing::ValuesIn(fatalCases),
                         [](const ::testing::TestParamInfo<FatalCase>& info) { return info.param.name; });

} // namespace

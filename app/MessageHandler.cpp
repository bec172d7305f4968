#include "MessageHandler.h"

#include "EditRefusals.h"
#include "MainWindow.h"
#include "MessageHandlerThreadInterface.h"
#include "NestedLoopGuard.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QMutex>
#include <QPlainTextEdit>
#include <QReadWriteLock>
#include <QThread>

#include <cstdio>
#include <utility>

MainWindow* g_mainWindow = nullptr;
QPlainTextEdit* g_messageTextEdit = nullptr;

namespace {

// Handlers in other threads read g_mainWindow while the GUI thread may be
// destroying the window; the window is let go only under the write lock.
QReadWriteLock windowLock;

// Which kinds pass: fatal always, critical from 1, warning from 2, info
// from 3, debug from 4.
constexpr int verbosityLevel = 3;
// Info messages marked "[1]" or "[2]" are detail the log leaves out.
constexpr int infoDetailLevel = 0;

// The message box needs a screen someone looks at; on the offscreen and
// minimal platforms (tests, scripted runs) it would wait for a click that
// never comes.
bool canShowDialogs()
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return false;
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

bool isGuiThread()
{
    return QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
}

void showFatalBox(const QString& text)
{
    // The box's loop may run while a project is half loaded, or a menu of
    // one of its items is open: a project asked for meanwhile waits.
    NestedLoopGuard loop;
    QMessageBox::critical(nullptr, QStringLiteral("Fatal error"), text, QMessageBox::Ok);
}

// Lines waiting for the log view, and the view they are meant for. A full
// view with its line cap costs about as much for one appended line as for a
// whole batch, so the lines handled in one pass of the event loop go in
// together, in order. GUI thread only.
QStringList pendingLines;
QPlainTextEdit* pendingView = nullptr;

// Warnings, criticals and errors the GUI thread has logged. GUI thread only.
int problemCount = 0;

void appendPendingLines()
{
    // Taken first: a message raised while the view takes them starts a new
    // batch rather than being cleared with this one.
    const QStringList lines = std::exchange(pendingLines, QStringList());
    QPlainTextEdit* const view = std::exchange(pendingView, nullptr);
    if (view && view == g_messageTextEdit && !lines.isEmpty())
        view->appendPlainText(lines.join(QLatin1Char('\n')));
}

// Only the GUI thread's problems are counted: it is the thread that reads
// and writes project files, while other threads' messages arrive whenever
// they do.
void countProblem()
{
    if (isGuiThread())
        ++problemCount;
}

// Lines other threads have handed to the window, in the order they were
// handed; each one also sends the window a carrier, which arrives later.
QMutex handoffLock;
QStringList handedLines;
// Carriers still to arrive whose lines are taken already, with an earlier
// carrier's or ahead of a line of the GUI thread. GUI thread only.
int linesTakenAhead = 0;

// A line that tells why an edit of the panel was refused.
bool isEditRefusal(const QMessageLogContext& context)
{
    return context.category && qstrcmp(context.category, editRefusals().categoryName()) == 0;
}

void echoOnStandardError(const QString& text)
{
    std::fprintf(stderr, "%s\n", text.toUtf8().constData());
    std::fflush(stderr);
}

// Adds a line behind the lines waiting for the log view. GUI thread only.
void queueLine(const QString& text)
{
    if (!g_messageTextEdit)
        return;
    if (pendingView != g_messageTextEdit) {
        // Lines meant for a view that is gone are dropped with it.
        pendingLines.clear();
        pendingView = g_messageTextEdit;
        // Queued behind the messages already waiting, so one append takes
        // all of them; it is dropped with the view.
        QMetaObject::invokeMethod(g_messageTextEdit, &appendPendingLines, Qt::QueuedConnection);
    }
    pendingLines << text;
}

// Moves the lines other threads have handed over so far behind the lines
// waiting for the view, before the GUI thread adds a line made after them;
// their carriers, still to come, find them taken. GUI thread only.
int takeHandedLines()
{
    QStringList lines;
    {
        QMutexLocker handoff(&handoffLock);
        lines.swap(handedLines);
    }
    for (const QString& line : qAsConst(lines))
        queueLine(line);
    return lines.size();
}

} // namespace

namespace {

// Puts a refusal's line in the window's status bar. Edits are refused in the
// GUI thread, often inside a drop's handler: the line shows at once there,
// since it moves nothing on the screen. From another thread it goes to the
// GUI thread, and to no window that went meanwhile.
void announceEditRefusal(const QString& line)
{
    if (isGuiThread()) {
        if (g_mainWindow)
            g_mainWindow->showEditRefusal(line);
        return;
    }
    QReadLocker windowInUse(&windowLock);
    MainWindow* window = g_mainWindow;
    if (!window)
        return;
    QMetaObject::invokeMethod(
        window,
        [window, line] {
            if (g_mainWindow == window)
                window->showEditRefusal(line);
        },
        Qt::QueuedConnection);
}

} // namespace

void messageHandler(QtMsgType type, const QMessageLogContext& context, const QString& msg)
{
    QString message = msg;
    // Qt's debug stream quotes a string argument.
    if (message.size() >= 2 && message.startsWith(QLatin1Char('"')) && message.endsWith(QLatin1Char('"')))
        message = message.mid(1, message.size() - 2);
    // The text ends at a zero character, as it would in a C string.
    const int end = message.indexOf(QChar(0));
    if (end >= 0)
        message.truncate(end);

    // A refusal of an edit is also shown where the user looks after the
    // gesture, in its own words without the log's mark.
    const auto forwardShown = [&context](const QString& text, const QString& shown) {
        forwardMessage(text, false);
        if (isEditRefusal(context))
            announceEditRefusal(shown);
    };

    switch (type) {
    case QtFatalMsg:
        countProblem();
        forwardMessage(QStringLiteral(">>> FATAL    : %1").arg(message), !message.isEmpty());
        break;
    case QtCriticalMsg:
        if (verbosityLevel >= 1) {
            countProblem();
            forwardShown(QStringLiteral(">>> CRITICAL : %1").arg(message), message);
        }
        break;
    case QtWarningMsg:
        if (verbosityLevel >= 2) {
            countProblem();
            forwardShown(QStringLiteral(">>> WARNING  : %1").arg(message), message);
        }
        break;
    case QtInfoMsg: {
        if (verbosityLevel < 3)
            break;
        int markerLevel = 0;
        if (message.startsWith(QLatin1String("[0]")))
            markerLevel = 0;
        else if (message.startsWith(QLatin1String("[1]")))
            markerLevel = 1;
        else if (message.startsWith(QLatin1String("[2]")))
            markerLevel = 2;
        else
            markerLevel = -1;
        if (markerLevel > infoDetailLevel)
            break;
        const QString shown = markerLevel < 0 ? message : message.mid(3);
        forwardShown(shown, shown);
        break;
    }
    case QtDebugMsg:
        if (verbosityLevel >= 4)
            forwardMessage(QStringLiteral(">>> DEBUG    : %1 <%2>")
                               .arg(message, QString::fromUtf8(context.function ? context.function : "")),
                           false);
        break;
    }
}

void forwardMessage(const QString& text, bool criticalDialog)
{
    if (criticalDialog) {
        // Qt aborts the program as soon as the handler returns: the line
        // must be out before that, also when standard output is a pipe.
        std::fputs(text.toUtf8().constData(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
        // For the same reason the box is shown here, in the GUI thread; the
        // queued message would never be handled.
        if (isGuiThread() && canShowDialogs())
            showFatalBox(text);
    }
    // The GUI thread's own messages join the lines waiting for the log view
    // at once, behind what other threads handed over before: a queued
    // hand-off would put them behind what the log sink writes meanwhile.
    // Their fatal box is shown above.
    if (isGuiThread()) {
        if (g_mainWindow) {
            echoOnStandardError(text);
            linesTakenAhead += takeHandedLines();
            queueLine(text);
        }
        return;
    }
    // The line is handed over first, so that the GUI thread can take it in
    // order before its carrier arrives. The carrier is freed as soon as it
    // has emitted: the queued connection has copied the text already. A
    // carrier left to deleteLater would pile up in a thread without an event
    // loop.
    QReadLocker windowInUse(&windowLock);
    if (g_mainWindow) {
        QMutexLocker handoff(&handoffLock);
        handedLines << text;
    }
    MessageHandlerThreadInterface carrier(text, criticalDialog);
}

void detachMessageRouting()
{
    QWriteLocker windowGoing(&windowLock);
    g_mainWindow = nullptr;
    g_messageTextEdit = nullptr;
    // Lines still waiting were meant for the view that goes, and their
    // carriers go with the window; a later view at the same address must
    // not take them.
    {
        QMutexLocker handoff(&handoffLock);
        handedLines.clear();
    }
    linesTakenAhead = 0;
    pendingLines.clear();
    pendingView = nullptr;
}

void showMessage(const QString& text, bool criticalDialog)
{
    if (criticalDialog && canShowDialogs())
        showFatalBox(text);
    echoOnStandardError(text);
    // A carrier's line was taken already, or waits among the handed lines
    // with those handed before it. A message handed to the window without
    // the hand-off is its own line.
    if (linesTakenAhead > 0) {
        --linesTakenAhead;
        return;
    }
    const int taken = takeHandedLines();
    if (taken > 0)
        linesTakenAhead += taken - 1;
    else
        queueLine(text);
}

void flushPendingMessages()
{
    linesTakenAhead += takeHandedLines();
    appendPendingLines();
}

int loggedProblemCount()
{
    return problemCount;
}

void OrderedLogSink::log(QvLog_Interface::Type type, const QString& text)
{
    flushPendingMessages();
    if (editor && !muted && (type == Type_error || type == Type_warning))
        countProblem();
    QvLog::log(type, text);
}

#ifndef MESSAGEHANDLER_H
#define MESSAGEHANDLER_H

#include "QvLog.h"

#include <QString>
#include <QtGlobal>

class MainWindow;
class QPlainTextEdit;

// Qt's message log of the whole program goes through messageHandler: it
// drops debug and detailed info messages, marks warnings, criticals and
// fatals, and hands each message to the main window, from any thread.

// The window that receives the messages, and the log view they go into. Set
// in the GUI thread while the window is built, before the handler is
// installed; cleared after it is removed.
extern MainWindow* g_mainWindow;
extern QPlainTextEdit* g_messageTextEdit;

// Clears both pointers once no thread is handing a message to the window:
// the window calls it as it goes, after removing the handler, which does not
// wait for handlers running in other threads.
void detachMessageRouting();

void messageHandler(QtMsgType type, const QMessageLogContext& context, const QString& msg);
// Hands one formatted message to the GUI thread: at once when it is the
// calling thread, through a queued carrier otherwise. A critical one is
// written to standard output at once as well.
void forwardMessage(const QString& text, bool criticalDialog);
// What the main window does with a message in the GUI thread: the "Fatal
// error" box for a critical one (where the platform can show it), an echo
// on standard error, and a line in the log view. The line joins the lines
// waiting for the view, which take it in at the next pass of the event loop
// or before the log sink writes, whichever comes first.
void showMessage(const QString& text, bool criticalDialog);
// Puts the lines waiting for the log view into it now; GUI thread only.
void flushPendingMessages();
// How many warnings, criticals and errors the GUI thread has logged so far,
// through Qt's messages or the log sink: the window compares it before and
// after reading or writing a project file. GUI thread only.
int loggedProblemCount();

// The window's log sink: before its own line it lets the message lines
// waiting for the view in, so that the view shows every line in the order
// it was made, whichever way it came; and it counts the errors and warnings
// it shows.
class OrderedLogSink : public QvLog
{
public:
    using QvLog::QvLog;

    void log(QvLog_Interface::Type type, const QString& text) override;
};

#endif // MESSAGEHANDLER_H

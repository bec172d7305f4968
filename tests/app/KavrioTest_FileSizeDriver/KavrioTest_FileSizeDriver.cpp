#include "KavrioTest_FileSizeDriver.h"

#include "ProgramDriver.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDockWidget>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QTimer>

namespace {

// The enable box of the project's logger; the signal generator's box has the
// same name.
QCheckBox* loggerBox(QMainWindow* window)
{
    for (QCheckBox* box : window->findChildren<QCheckBox*>(QStringLiteral("__enable"))) {
        for (QWidget* owner = box->parentWidget(); owner; owner = owner->parentWidget()) {
            if (owner->inherits("PGuiItem_Logger_Widget"))
                return box;
        }
    }
    return nullptr;
}

// Prints what the log dock shows and closes the window, which ends the
// program. Queued behind the lines the message handler still has to append.
void reportAndClose(QPointer<QMainWindow> window)
{
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [window] {
            if (!window)
                return;
            auto* dock = window->findChild<QDockWidget*>(QStringLiteral("__logBox"));
            auto* view = dock ? dock->findChild<QPlainTextEdit*>() : nullptr;
            // A program this one starts, as it starts them: the signals it
            // ignores.
            QProcess child;
            child.start(QStringLiteral("grep"), {QStringLiteral("^SigIgn:"), QStringLiteral("/proc/self/status")});
            child.waitForFinished(60000);
            printLine(QStringLiteral("child: ") + QString::fromUtf8(child.readAllStandardOutput()).trimmed());
            printLine(QStringLiteral("--- log dock ---"));
            printLine(view ? view->toPlainText() : QStringLiteral("<no log dock>"));
            window->close();
        },
        Qt::QueuedConnection);
}

[[maybe_unused]] const bool started = runTestOnceTheLoopRuns(QStringLiteral("driver"));

} // namespace

void KavrioTest_FileSizeDriver::runTest()
{
    QPointer<QMainWindow> window = programWindow();
    QPointer<QCheckBox> box = window ? loggerBox(window) : nullptr;
    if (!box) {
        printLine(QStringLiteral("driver: no logger"));
        reportAndClose(window);
        return;
    }
    box->click();
    // The logger unticks its box when a write fails; then the project is
    // saved under the same limit.
    auto* poll = new QTimer(this);
    connect(poll, &QTimer::timeout, this, [poll, window, box] {
        if (box && box->isChecked())
            return;
        poll->stop();
        poll->deleteLater();
        if (!window)
            return;
        if (QAction* save = programAction(window, QStringLiteral("&Save Configuration...")))
            save->trigger();
        else
            printLine(QStringLiteral("driver: no save entry"));
        reportAndClose(window);
    });
    poll->start(20);
}

#include "KavrioTest_FileSizeDriver.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDockWidget>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTimer>

#include <cstdio>

namespace {

QMainWindow* mainWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* window = qobject_cast<QMainWindow*>(widget))
            return window;
    }
    return nullptr;
}

QAction* actionNamed(QMainWindow* window, const QString& text)
{
    for (QAction* action : window->findChildren<QAction*>()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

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

void print(const QString& text)
{
    std::fputs(text.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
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
            print(QStringLiteral("--- log dock ---"));
            print(view ? view->toPlainText() : QStringLiteral("<no log dock>"));
            window->close();
        },
        Qt::QueuedConnection);
}

// Loading the plug-in happens while the window is being built; its "Run
// test" entry exists once the event loop runs.
[[maybe_unused]] const bool started = [] {
    if (QCoreApplication* application = QCoreApplication::instance()) {
        QMetaObject::invokeMethod(
            application,
            [] {
                QMainWindow* window = mainWindow();
                QAction* run = window ? actionNamed(window, QStringLiteral("Run test")) : nullptr;
                if (run)
                    run->trigger();
                else
                    print(QStringLiteral("driver: no \"Run test\" entry"));
            },
            Qt::QueuedConnection);
    }
    return true;
}();

} // namespace

void KavrioTest_FileSizeDriver::runTest()
{
    QPointer<QMainWindow> window = mainWindow();
    QPointer<QCheckBox> box = window ? loggerBox(window) : nullptr;
    if (!box) {
        print(QStringLiteral("driver: no logger"));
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
        if (QAction* save = actionNamed(window, QStringLiteral("&Save Configuration...")))
            save->trigger();
        else
            print(QStringLiteral("driver: no save entry"));
        reportAndClose(window);
    });
    poll->start(20);
}

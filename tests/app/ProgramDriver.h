#ifndef PROGRAMDRIVER_H
#define PROGRAMDRIVER_H

// What the test plug-ins that drive the real program share: finding its
// window and its entries, and choosing "Run test" once its event loop runs.
// Header only.
#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMetaObject>
#include <QString>

#include <cstdio>

inline QMainWindow* programWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* window = qobject_cast<QMainWindow*>(widget))
            return window;
    }
    return nullptr;
}

inline QAction* programAction(QMainWindow* window, const QString& text)
{
    for (QAction* action : window->findChildren<QAction*>()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

// One line on standard output, at once: the test reads it while the
// program runs.
inline void printLine(const QString& text)
{
    std::fputs(text.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// The plug-in is loaded while the window is being built; its "Run test"
// entry exists once the event loop runs. Call it from the initialiser of a
// global of the plug-in.
inline bool runTestOnceTheLoopRuns(const QString& driverName)
{
    if (QCoreApplication* application = QCoreApplication::instance()) {
        QMetaObject::invokeMethod(
            application,
            [driverName] {
                QMainWindow* window = programWindow();
                QAction* run = window ? programAction(window, QStringLiteral("Run test")) : nullptr;
                if (run)
                    run->trigger();
                else
                    printLine(driverName + QStringLiteral(": no \"Run test\" entry"));
            },
            Qt::QueuedConnection);
    }
    return true;
}

#endif // PROGRAMDRIVER_H

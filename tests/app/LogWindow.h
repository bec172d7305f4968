#ifndef LOGWINDOW_H
#define LOGWINDOW_H

// The main window as the program builds it from a command line without
// options, for tests and benchmarks of what reaches its log view; settings
// stay out of the user's own store. Header only: the program that includes
// it links kavrio_app.
#include "CommandLine.h"
#include "LogBox.h"
#include "MainWindow.h"

#include <QCommandLineParser>
#include <QPlainTextEdit>
#include <QStandardPaths>
#include <QStringList>
#include <QTextBlock>

#include <memory>

// The lines of a log view, one per paragraph.
inline QStringList logLines(const QPlainTextEdit* view)
{
    QStringList lines;
    for (QTextBlock block = view->document()->begin(); block.isValid(); block = block.next())
        lines << block.text();
    return lines;
}

class LogWindow
{
public:
    LogWindow()
    {
        QStandardPaths::setTestModeEnabled(true);
        describeCommandLine(parser);
        parser.parse({QStringLiteral("kavrio")});
        window = std::make_unique<MainWindow>(&parser);
    }

    QPlainTextEdit* view() const { return window->getLogDock()->textEdit; }

    QCommandLineParser parser;
    std::unique_ptr<MainWindow> window;
};

#endif // LOGWINDOW_H

#ifndef LINEPROGRAM_H
#define LINEPROGRAM_H

// One of the tests' own X programs (a drop target, a cover, a drag source),
// driven through its standard input and output: commands go in as lines,
// and it says what it saw in lines. Header only.
#include "WaitLimits.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// Asks a helper process that reads commands to quit, and kills it when it
// does not end within the limit.
inline void quitProcess(QProcess& process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.write("quit\n");
    if (!process.waitForFinished(waitLimitMs)) {
        process.kill();
        process.waitForFinished(waitLimitMs);
    }
}

class LineProgram
{
public:
    // Starts it, its errors going to this process's, and waits for its
    // "ready".
    bool start(const QString& program, const QStringList& arguments)
    {
        return launch(program, arguments) && waitFor(QStringLiteral("ready"));
    }

    // Starts it without waiting for its "ready": no event loop runs, so it
    // can be called while a drag's loop runs.
    bool launch(const QString& program, const QStringList& arguments)
    {
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(program, arguments);
        return process.waitForStarted(waitLimitMs);
    }

    // Shows its windows on that X screen of the display; a negative number
    // leaves the display as this process has it. Called before it starts.
    void onScreen(int screen)
    {
        if (screen < 0)
            return;
        QString display = qEnvironmentVariable("DISPLAY");
        const int dot = display.indexOf(QLatin1Char('.'), display.lastIndexOf(QLatin1Char(':')));
        if (dot >= 0)
            display.truncate(dot);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), display + QLatin1Char('.') + QString::number(screen));
        process.setProcessEnvironment(environment);
    }

    ~LineProgram() { quitProcess(process); }

    LineProgram() = default;
    LineProgram(const LineProgram&) = delete;
    LineProgram& operator=(const LineProgram&) = delete;

    // Whether it has said the line so far.
    bool said(const QString& line) { return count(line) > 0; }

    // How many times it has said the line so far.
    int count(const QString& line)
    {
        while (process.canReadLine())
            lines << QString::fromUtf8(process.readLine()).trimmed();
        return lines.count(line);
    }

    // Waits until it says the line; gives up early once it has ended.
    bool waitFor(const QString& line)
    {
        return waitUntil([&] { return said(line) || process.state() == QProcess::NotRunning; }) && said(line);
    }

    QProcess process;
    QStringList lines;
};

#endif // LINEPROGRAM_H

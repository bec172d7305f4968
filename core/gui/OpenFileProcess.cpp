/*
 * Runs the desktop's opener as a child process. openFile() checks the target, marks the object
 * busy and starts the process; from there the signals of QProcess, connected in the constructor,
 * drive the rest. A run that finishes and a start that fails both end in onFinished(), which frees
 * the object and tells its owner. Until then `target` names the run in the log lines.
 */
#include "OpenFileProcess.h"

#include "Platform.h"

#include <QFileInfo>
#include <QtDebug>

OpenFileProcess::OpenFileProcess(QObject* parent)
    : QProcess(parent)
{
    connect(this, &QProcess::errorOccurred, this, &OpenFileProcess::onErrorOccurred);
    // onFinished() takes neither exit code nor status: an opener that exits with an error frees
    // the object like any other.
    connect(this, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
            &OpenFileProcess::onFinished);
    connect(this, &QProcess::readyReadStandardError, this, &OpenFileProcess::onReadyReadStandardError);
    connect(this, &QProcess::readyReadStandardOutput, this, &OpenFileProcess::onReadyReadStandardOutput);
    connect(this, &QProcess::started, this, &OpenFileProcess::onStarted);
}

bool OpenFileProcess::openFile(QString target)
{
    if (!ready) {
        qWarning().noquote() << QStringLiteral("Process not finished, can't open file %1").arg(this->target);
        return true;
    }
    QString argument;
    if (target.startsWith(QLatin1String("http://")) || target.startsWith(QLatin1String("https://"))) {
        argument = target.replace(QLatin1Char('\\'), QLatin1Char('/'));
    } else {
        // A relative path counts from the program's current directory: in "/work", "a.txt" becomes
        // "/work/a.txt".
        const QFileInfo file(target);
        if (!file.exists()) {
            qWarning().noquote() << QStringLiteral("Can't find file '%1'").arg(file.absoluteFilePath());
            return false;
        }
        // "-x" given as a path must reach the opener as "/folder/-x".
        argument = file.absoluteFilePath();
    }
    // Set before start(), which may report a failure before it returns: onFinished() then resets
    // both. Set afterwards, they would leave the object busy with nothing running.
    ready = false;
    this->target = argument;
    qInfo().noquote() << QStringLiteral("Opening '%1'").arg(argument);
    // Without an opener on PATH the program is empty, which QProcess refuses
    // with FailedToStart like any other start that fails.
    start(Platform::desktopOpener(), QStringList{argument}, QIODevice::ReadWrite);
    return true;
}

void OpenFileProcess::onErrorOccurred(QProcess::ProcessError error)
{
    switch (error) {
    case QProcess::FailedToStart:
        qWarning().noquote() << QStringLiteral("The process failed to start (%1)").arg(target);
        // No finished() follows a start that failed: without this the object
        // would stay busy for good and its owner would wait for it forever.
        onFinished();
        break;
    case QProcess::Crashed:
        // finished() still follows a crash and frees the object; calling onFinished() here too
        // would emit processFinished() twice.
        qWarning().noquote() << QStringLiteral("The process crashed (%1)").arg(target);
        break;
    case QProcess::Timedout:
        qWarning().noquote() << QStringLiteral("Timeout error (%1)").arg(target);
        break;
    case QProcess::ReadError:
        qWarning().noquote() << QStringLiteral("An error occurred when attempting to read from the process (%1)")
                                    .arg(target);
        break;
    case QProcess::WriteError:
        qWarning().noquote() << QStringLiteral("An error occurred when attempting to write to the process (%1)")
                                    .arg(target);
        break;
    case QProcess::UnknownError:
        qWarning().noquote() << QStringLiteral("An unknown error occurred (%1)").arg(target);
        break;
    }
}

void OpenFileProcess::onReadyReadStandardError()
{
    reportChannel(readAllStandardError());
}

void OpenFileProcess::onReadyReadStandardOutput()
{
    reportChannel(readAllStandardOutput());
}

void OpenFileProcess::onStarted() {}

void OpenFileProcess::onFinished()
{
    // Reset before the signal, so that a directly connected slot already finds the object ready.
    ready = true;
    target.clear();
    emit processFinished();
}

void OpenFileProcess::reportChannel(const QByteArray& bytes)
{
    // The text ends at the first zero byte.
    const int end = bytes.indexOf('\0');
    // One arg() call fills both places, so a "%1F" within a link is not taken for a placeholder.
    qInfo().noquote() << QStringLiteral("%1: %2").arg(target, QString::fromUtf8(end < 0 ? bytes : bytes.left(end)));
}

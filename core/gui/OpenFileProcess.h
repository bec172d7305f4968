#ifndef OPENFILEPROCESS_H
#define OPENFILEPROCESS_H

#include "qvkavrio_export.h"

#include <QProcess>
#include <QString>

// Opens a file, folder or web link outside the workbench with the desktop's
// own handler (Platform::desktopOpener), one at a time, and reports what it
// does and what the handler prints as Qt messages, which the program routes
// into the log box. The help box and the text browser item make one for each
// target they open.
class QVKAVRIO_EXPORT OpenFileProcess : public QProcess
{
    Q_OBJECT

public:
    explicit OpenFileProcess(QObject* parent);

    // Starts the opener on `target`. A target beginning with "http://" or
    // "https://" (case-sensitive) is a web link, started with every "\"
    // turned into "/". Anything else is a local path: it must exist, and it
    // is started as its absolute path, so that it never reads as an option.
    // False only for a local path that does not exist; nothing starts then
    // and the object stays ready. While an earlier target still runs, warns
    // with that target and starts nothing.
    bool openFile(QString target);

    // No opener of this object runs.
    bool isReady() const { return ready; }
    // The target being opened; empty while ready.
    const QString& currentTarget() const { return target; }

signals:
    // The opener ended, or never started: the object is ready again.
    void processFinished();

public slots:
    void onErrorOccurred(QProcess::ProcessError error);
    void onReadyReadStandardError();
    void onReadyReadStandardOutput();
    void onStarted();

private:
    void onFinished();
    // Logs what waits on the channel as "<target>: <text>".
    void reportChannel(const QByteArray& bytes);

    QString target;
    bool ready = true;
};

#endif // OPENFILEPROCESS_H

#ifndef RECORDINGOPENER_H
#define RECORDINGOPENER_H

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A desktop opener that records how it is called: an executable "xdg-open"
// in a temporary folder, put first on PATH while the object lives. Each call
// records its arguments and prints "opened <first argument>" on its
// standard output and "note <first argument>" on its standard error.
class RecordingOpener
{
public:
    RecordingOpener();
    ~RecordingOpener();

    // The arguments of each call so far, oldest first.
    QList<QStringList> calls() const;
    // Takes the opener off PATH (nothing else is left on it either), or puts
    // it back first.
    void setOnPath(bool onPath);

private:
    QTemporaryDir folder;
    QTemporaryDir emptyFolder;
    QByteArray oldPath;
};

#endif // RECORDINGOPENER_H

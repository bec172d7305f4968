#include "RecordingOpener.h"

#include <QFile>
#include <QTextStream>

RecordingOpener::RecordingOpener()
    : oldPath(qgetenv("PATH"))
{
    QFile script(folder.filePath(QStringLiteral("xdg-open")));
    if (script.open(QIODevice::WriteOnly)) {
        // Shell built-ins only: with the opener taken off PATH nothing else
        // is found either. Each call: the argument count, then one line each,
        // in one write, so that viewers started together never mix them.
        script.write("#!/bin/sh\n"
                     "printf '%s\\n' \"$#\" \"$@\" >> \"${0%/*}/record\"\n"
                     "echo \"opened $1\"\n"
                     "echo \"note $1\" >&2\n");
        script.close();
        script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
    }
    setOnPath(true);
}

RecordingOpener::~RecordingOpener()
{
    qputenv("PATH", oldPath);
}

QList<QStringList> RecordingOpener::calls() const
{
    QList<QStringList> result;
    QFile record(folder.filePath(QStringLiteral("record")));
    if (!record.open(QIODevice::ReadOnly))
        return result;
    QTextStream lines(&record);
    while (!lines.atEnd()) {
        const int count = lines.readLine().toInt();
        QStringList arguments;
        for (int i = 0; i < count && !lines.atEnd(); ++i)
            arguments.append(lines.readLine());
        result.append(arguments);
    }
    return result;
}

void RecordingOpener::setOnPath(bool onPath)
{
    qputenv("PATH", onPath ? QFile::encodeName(folder.path()) + ':' + oldPath : QFile::encodeName(emptyFolder.path()));
}

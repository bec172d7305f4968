#include "ScriptFile.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>

bool ScriptFile::read(const QString& path, QString& text)
{
    // Opening a FIFO would block until a writer comes, and a folder or a
    // device is no script: only regular files are read.
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    // A read that breaks off is no script either, not half of one.
    if (file.error() != QFileDevice::NoError)
        return false;
    file.close();
    const int end = bytes.indexOf('\0');
    text = QString::fromUtf8(end < 0 ? bytes : bytes.left(end));
    return true;
}

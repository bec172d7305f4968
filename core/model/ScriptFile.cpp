#include "ScriptFile.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtDebug>

bool ScriptFile::read(const QString& path, QString& text, bool* lossless)
{
    // Opening a FIFO would block until a writer comes, and a folder or a
    // device is no script: only regular files are read.
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > maximumSize)
        return false;
    // readAll, not read(maximumSize): that would reserve the whole maximum
    // for every script. The file may have grown since its size was read.
    const QByteArray bytes = file.readAll();
    if (bytes.size() > maximumSize)
        return false;
    // A read that breaks off is no script either, not half of one.
    if (file.error() != QFileDevice::NoError)
        return false;
    file.close();
    const int end = bytes.indexOf('\0');
    text = QString::fromUtf8(end < 0 ? bytes : bytes.left(end));
    // Invalid sequences come back as replacement characters, so only valid
    // UTF-8 encodes to the bytes it was read from.
    if (lossless)
        *lossless = end < 0 && text.toUtf8() == bytes;
    return true;
}

bool ScriptFile::load(const QString& name, const QString& folder, const QString& announcement, QString& text)
{
    if (name.isEmpty())
        return false;
    QString path = localName(name);
    if (QDir::isRelativePath(path)) {
        if (folder.isEmpty()) {
            qCritical().noquote() << QStringLiteral("Can't open file for read: '%1'").arg(path);
            return false;
        }
        path = folder + QLatin1Char('/') + path;
    }
    qInfo().noquote() << announcement.arg(path);
    if (!read(path, text)) {
        qCritical().noquote() << QStringLiteral("Can't open file for read: '%1'").arg(path);
        return false;
    }
    return true;
}

QString ScriptFile::localName(QString name)
{
    return name.replace(QLatin1Char('\\'), QLatin1Char('/'));
}

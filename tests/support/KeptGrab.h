#ifndef KEPTGRAB_H
#define KEPTGRAB_H

#include <QDir>
#include <QImage>
#include <QString>

// Keeps a picture a test looked at as `fileName` in the folder that
// KAVRIO_GRAB_DIR names, for a person to look at; without it nothing is
// written, so runs side by side never share files.
inline void keepGrab(const QImage& image, const QString& fileName)
{
    if (qEnvironmentVariableIsSet("KAVRIO_GRAB_DIR"))
        image.save(QDir(qEnvironmentVariable("KAVRIO_GRAB_DIR")).filePath(fileName));
}

#endif // KEPTGRAB_H

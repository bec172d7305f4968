#ifndef PROGRAMHOST_H
#define PROGRAMHOST_H

// The real program as the tests that run it set it up: a copy of it in a
// folder of its own beside a link to the real plug-ins, as it is installed,
// and an environment that keeps its settings and cache in a work folder.
// Header only; the including test defines KAVRIO_PROGRAM and
// KAVRIO_PLUGIN_FOLDER.
#include <QFile>
#include <QProcessEnvironment>
#include <QString>

// Places the program and its plug-ins in `hostFolder`; the program's path,
// or an empty string when a step failed.
inline QString placeProgram(const QString& hostFolder)
{
    const QString program = hostFolder + QStringLiteral("/kavrio");
    if (!QFile::copy(QStringLiteral(KAVRIO_PROGRAM), program))
        return QString();
    QFile::setPermissions(program, QFile::permissions(program) | QFileDevice::ExeOwner);
    if (!QFile::link(QStringLiteral(KAVRIO_PLUGIN_FOLDER), hostFolder + QStringLiteral("/plugins")))
        return QString();
    return program;
}

// This process's environment, with the program's settings and cache in
// `workFolder`.
inline QProcessEnvironment programEnvironment(const QString& workFolder)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), workFolder + QStringLiteral("/config"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), workFolder + QStringLiteral("/cache"));
    // What the program leaves to the system at its end is not looked at.
    environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    return environment;
}

#endif // PROGRAMHOST_H

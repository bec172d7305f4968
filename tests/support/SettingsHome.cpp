/*
 * Makes one temporary folder on the first call, points XDG_CONFIG_HOME at it, and returns its path
 * every time.
 */
#include "SettingsHome.h"

#include <QFile>
#include <QTemporaryDir>

QString settingsHome()
{
    static QTemporaryDir folder;
    static const bool chosen = [] {
        if (!folder.isValid())
            return false;
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(folder.path()));
        return true;
    }();
    return chosen ? folder.path() : QString();
}

#ifndef SCRIPTFILE_H
#define SCRIPTFILE_H

#include "qvkavrio_export.h"

#include <QString>

// Reads a script file of the project's script language the one way every
// caller does: regular files of at most 16 MiB only, the bytes up to the
// first zero byte, decoded as UTF-8.
class QVKAVRIO_EXPORT ScriptFile
{
public:
    // No script is this long; a file that is must not fill the memory.
    static constexpr qint64 maximumSize = 16 * 1024 * 1024;

    // False when the path names no regular file, one larger than
    // maximumSize, or one that cannot be read; text and lossless are left as
    // they were then. When lossless is given, it tells whether text holds
    // the file's bytes exactly: valid UTF-8 without a zero byte, so that
    // writing text back as UTF-8 gives the same file. A leading byte order
    // mark, which the text leaves out, counts as a loss too.
    static bool read(const QString& path, QString& text, bool* lossless = nullptr);
    // A project's script file by its name, relative names below the project
    // folder: announces the file with `announcement` (info, its '%1' the
    // path) and reads it. False, with "Can't open file for read: '%1'"
    // (critical), when it cannot be read or when a relative name has no
    // folder to be found in (it would be looked up from the root of the file
    // system). An empty name reads nothing, quietly.
    static bool load(const QString& name, const QString& folder, const QString& announcement, QString& text);
    // A script's name as this system reads it: a project written on Windows
    // separates folders with "\", which the script path editor accepts too.
    // The name stored in the project stays as written.
    static QString localName(QString name);
};

#endif // SCRIPTFILE_H

#ifndef SCRIPTFILE_H
#define SCRIPTFILE_H

#include "qvkavrio_export.h"

#include <QString>

// Reads a script file of the project's script language the one way every
// caller does: regular files only, the bytes up to the first zero byte,
// decoded as UTF-8. Callers resolve the path and report a failure.
class QVKAVRIO_EXPORT ScriptFile
{
public:
    // False when the path names no regular file or it cannot be opened;
    // text is left as it was then.
    static bool read(const QString& path, QString& text);
};

#endif // SCRIPTFILE_H

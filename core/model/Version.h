#ifndef VERSION_H
#define VERSION_H

#include "qvkavrio_export.h"

#include <QString>

// Three-part version of the program and of project files. A major part of -1
// marks the undefined version; callers test isUndefined() before comparing.
class QVKAVRIO_EXPORT Version
{
public:
    Version(long long major, long long minor, long long patch);
    explicit Version(QString text);

    // The program's own version, 2.38.0: the window and the About dialog name
    // it, projects are written in it and properties are shown for it.
    static Version program();

    void setVersion(long long major, long long minor, long long patch);
    void setVersion(QString text);

    QString toString() const;
    bool isUndefined() const { return major == -1; }

    long long getMajor() const { return major; }
    long long getMinor() const { return minor; }
    long long getPatch() const { return patch; }

    bool operator==(const Version& other) const;
    bool operator!=(const Version& other) const { return !(*this == other); }
    bool operator<(const Version& other) const;
    bool operator>(const Version& other) const { return other < *this; }
    bool operator<=(const Version& other) const { return !(other < *this); }
    bool operator>=(const Version& other) const { return !(*this < other); }

private:
    long long major = -1;
    long long minor = 0;
    long long patch = 0;
};

#endif // VERSION_H

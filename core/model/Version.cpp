/*
 * Turns dotted text into three numbers and back, and compares versions by those numbers; the text
 * constructor and every successful parse end in the three-number setVersion.
 */
#include "Version.h"

#include <QStringList>
#include <tuple>

Version::Version(long long major, long long minor, long long patch)
    : major(major), minor(minor), patch(patch)
{
}

Version::Version(QString text)
{
    setVersion(text);
}

void Version::setVersion(long long newMajor, long long newMinor, long long newPatch)
{
    major = newMajor;
    minor = newMinor;
    patch = newPatch;
}

// A text either parses completely or leaves the version undefined, so a file's
// version is never half read. Parts after the third are not looked at.
void Version::setVersion(QString text)
{
    // Resetting first makes empty and unparsable text both end as -1.0.0, instead of keeping the
    // version held before.
    setVersion(-1, 0, 0);
    if (text.isEmpty())
        return;

    const QStringList parts = text.split(QLatin1Char('.'));
    bool allOk = true;
    // Parts the text lacks stay 0: "2.38" becomes 2.38.0.
    long long values[3] = {0, 0, 0};
    for (int i = 0; i < 3 && i < parts.size(); ++i) {
        bool ok = false;
        // An empty part fails as well, so "2..1" is refused whole.
        values[i] = parts.at(i).toLongLong(&ok, 10);
        allOk = allOk && ok;
    }
    if (allOk)
        setVersion(values[0], values[1], values[2]);
}

QString Version::toString() const
{
    if (isUndefined())
        return QStringLiteral("Version undefined");
    return QStringLiteral("%1.%2.%3").arg(major).arg(minor).arg(patch);
}

bool Version::operator==(const Version& other) const
{
    return std::tie(major, minor, patch) == std::tie(other.major, other.minor, other.patch);
}

bool Version::operator<(const Version& other) const
{
    // Compares numerically, major first: 2.9.0 comes before 2.38.0 because 9 < 38. An undefined
    // version sorts below any with major 0 or more.
    return std::tie(major, minor, patch) < std::tie(other.major, other.minor, other.patch);
}

Version Version::program()
{
    return Version(2, 38, 0);
}

#include "NumberText.h"

namespace NumberText {

// The prefixes are case-sensitive on purpose: "0X1F" is read as decimal and fails.
quint64 stringToUint(const QString& text, bool* ok)
{
    if (text.startsWith(QLatin1String("0x")))
        return text.midRef(2).toULongLong(ok, 16);
    if (text.startsWith(QLatin1String("0b")))
        return text.midRef(2).toULongLong(ok, 2);
    return text.toULongLong(ok, 10);
}

qint64 stringToSint(const QString& text, bool* ok)
{
    if (text.startsWith(QLatin1String("0x")))
        return text.midRef(2).toLongLong(ok, 16);
    if (text.startsWith(QLatin1String("0b")))
        return text.midRef(2).toLongLong(ok, 2);
    return text.toLongLong(ok, 10);
}

} // namespace NumberText

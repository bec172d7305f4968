#include "NumberText.h"

#include <QLocale>

#include <cmath>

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

QString floatToString(float value)
{
    if (!std::isfinite(value))
        return QString::number(double(value), 'g', QLocale::FloatingPointShortest);
    // Qt writes a zero without its sign.
    if (value == 0.0f)
        return std::signbit(value) ? QStringLiteral("-0") : QStringLiteral("0");
    // The float rounded to ever more significant digits, until the reader
    // gives the same float back. Nine digits do for nearly every float; the
    // reader refuses a text that rounds beyond the largest float, so near it
    // more digits follow, up to the double's exact text. Written through the
    // double nearest to the rounded text, so that the form is the one every
    // double has ("1e-05", "3000").
    const double exact = double(value);
    constexpr int doubleDigits = 17;
    for (int digits = 1; digits <= doubleDigits; ++digits) {
        const double rounded = QString::number(exact, 'e', digits - 1).toDouble();
        const QString text = QString::number(rounded, 'g', QLocale::FloatingPointShortest);
        bool ok = false;
        const float back = text.toFloat(&ok);
        if (ok && back == value)
            return text;
    }
    return QString::number(exact, 'g', QLocale::FloatingPointShortest);
}

} // namespace NumberText

#ifndef NUMBERTEXT_H
#define NUMBERTEXT_H

#include "qvkavrio_export.h"

#include <QString>
#include <QtGlobal>

// The number parser of the whole system: "0x" hexadecimal, "0b" binary,
// anything else decimal. DataItem offers these as its static
// stringToUint/stringToSint; they live here so that everything below the
// signal classes can read numbers too. Beside them, the text a float is
// written as.
namespace NumberText {

QVKAVRIO_EXPORT quint64 stringToUint(const QString& text, bool* ok = nullptr);
QVKAVRIO_EXPORT qint64 stringToSint(const QString& text, bool* ok = nullptr);

// The shortest text that QString::toFloat reads back to exactly `value`
// (0.1f gives "0.1", not the "0.10000000149011612" of its double), in the
// form Qt gives a double ("1e-05", "3000", "1e+08"); "-0" keeps the sign
// of a negative zero, and "nan", "inf" and "-inf" stand for themselves.
QVKAVRIO_EXPORT QString floatToString(float value);

} // namespace NumberText

#endif // NUMBERTEXT_H

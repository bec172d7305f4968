#ifndef NUMBERTEXT_H
#define NUMBERTEXT_H

#include "qvkavrio_export.h"

#include <QString>
#include <QtGlobal>

// The number parser of the whole system: "0x" hexadecimal, "0b" binary,
// anything else decimal. DataItem offers these as its static
// stringToUint/stringToSint; they live here so that everything below the
// signal classes can read numbers too.
namespace NumberText {

QVKAVRIO_EXPORT quint64 stringToUint(const QString& text, bool* ok = nullptr);
QVKAVRIO_EXPORT qint64 stringToSint(const QString& text, bool* ok = nullptr);

} // namespace NumberText

#endif // NUMBERTEXT_H

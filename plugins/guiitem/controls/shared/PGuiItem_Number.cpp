/*
 * Turns doubles into 64-bit integers and floats without undefined conversions, by testing for NaN
 * and for the ends of the range before casting. The comparisons pass the header's templates the
 * range of their integer type as exact powers of two. Nothing here keeps state.
 */
#include "PGuiItem_Number.h"

#include "AbstractTreeItem.h"

#include <QString>
#include <QVariant>
#include <QtDebug>

#include <cmath>
#include <limits>

namespace {

// Powers of two, exact as doubles.
constexpr double twoTo63 = 9223372036854775808.0;
constexpr double twoTo64 = 18446744073709551616.0;

} // namespace

namespace PGuiItem_Number {

qint64 toSint64(double value)
{
    if (std::isnan(value))
        return 0;
    if (value < -twoTo63)
        return std::numeric_limits<qint64>::min();
    // Equality belongs here: 2^63 is one past the largest qint64, while -2^63 itself still fits.
    if (value >= twoTo63)
        return std::numeric_limits<qint64>::max();
    return qint64(value);
}

quint64 toUint64(double value)
{
    // For example, -1.5 truncates to -1 and wraps to 2^64 - 1.
    if (std::isnan(value) || value < twoTo63)
        return quint64(toSint64(value));
    if (value >= twoTo64)
        return std::numeric_limits<quint64>::max();
    return quint64(value);
}

float toFloat(double value)
{
    constexpr double largest = std::numeric_limits<float>::max();
    if (value > largest)
        return std::numeric_limits<float>::infinity();
    if (value < -largest)
        return -std::numeric_limits<float>::infinity();
    return float(value);
}

bool isBelow(qint64 value, double limit)
{
    return isBelowWithin(value, limit, -twoTo63, twoTo63);
}

bool isAbove(qint64 value, double limit)
{
    return isAboveWithin(value, limit, -twoTo63, twoTo63);
}

bool isBelow(quint64 value, double limit)
{
    return isBelowWithin(value, limit, 0.0, twoTo64);
}

bool isAbove(quint64 value, double limit)
{
    return isAboveWithin(value, limit, 0.0, twoTo64);
}

void sayKept(const AbstractTreeItem* item, const QString& name, const QVariant& given, qint64 kept, bool forNoNumber)
{
    bool number = false;
    const qint64 asGiven = given.toLongLong(&number);
    // A given 300 kept as 44 is logged; text that is no whole number is logged only with
    // forNoNumber.
    if (number ? asGiven == kept : !forNoNumber)
        return;
    qWarning().noquote() << QStringLiteral("%1 keeps %2 '%3' as %4")
                                .arg(item->getItemName(), name, given.toString(), QString::number(kept));
}

} // namespace PGuiItem_Number

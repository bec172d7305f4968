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
    if (value >= twoTo63)
        return std::numeric_limits<qint64>::max();
    return qint64(value);
}

quint64 toUint64(double value)
{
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

// Within the integer's range the limit splits into its whole part (an exact
// integer of the type) and a fraction that decides equality.

bool isBelow(qint64 value, double limit)
{
    if (std::isnan(limit) || limit < -twoTo63)
        return false;
    if (limit >= twoTo63)
        return true;
    const double whole = std::trunc(limit);
    const qint64 wholeValue = qint64(whole);
    return value < wholeValue || (value == wholeValue && limit > whole);
}

bool isAbove(qint64 value, double limit)
{
    if (std::isnan(limit) || limit >= twoTo63)
        return false;
    if (limit < -twoTo63)
        return true;
    const double whole = std::trunc(limit);
    const qint64 wholeValue = qint64(whole);
    return value > wholeValue || (value == wholeValue && limit < whole);
}

bool isBelow(quint64 value, double limit)
{
    if (std::isnan(limit) || limit < 0.0)
        return false;
    if (limit >= twoTo64)
        return true;
    const double whole = std::trunc(limit);
    const quint64 wholeValue = quint64(whole);
    return value < wholeValue || (value == wholeValue && limit > whole);
}

bool isAbove(quint64 value, double limit)
{
    if (std::isnan(limit) || limit >= twoTo64)
        return false;
    if (limit < 0.0)
        return true;
    const double whole = std::trunc(limit);
    const quint64 wholeValue = quint64(whole);
    return value > wholeValue || (value == wholeValue && limit < whole);
}

void sayKept(const AbstractTreeItem* item, const QString& name, const QVariant& given, qint64 kept, bool forNoNumber)
{
    bool number = false;
    const qint64 asGiven = given.toLongLong(&number);
    if (number ? asGiven == kept : !forNoNumber)
        return;
    qWarning().noquote() << QStringLiteral("%1 keeps %2 '%3' as %4")
                                .arg(item->getItemName(), name, given.toString(), QString::number(kept));
}

} // namespace PGuiItem_Number

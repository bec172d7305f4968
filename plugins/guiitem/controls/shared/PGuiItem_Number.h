#ifndef PGUIITEM_NUMBER_H
#define PGUIITEM_NUMBER_H

#include <QtGlobal>

#include <cmath>

class AbstractTreeItem;
class QString;
class QVariant;

// Conversions between real numbers and the 64-bit integers of signals for
// items that scale or limit values. A real number may be anything a project
// file or script puts into a gain, offset or limit ("nan", "inf", "1e30"), and
// C++ leaves its conversion to an integer (or a too large one to float)
// undefined; these saturate instead, the way the signal ports convert.
namespace PGuiItem_Number {

// Truncated toward zero, saturated at the type's limits; NaN gives 0.
qint64 toSint64(double value);
// Below 2^63 through toSint64, so a negative number wraps as the narrower
// unsigned ports wrap it; from 2^63 on as unsigned, up to the largest.
quint64 toUint64(double value);
// Rounded to the nearest float; beyond the float range an infinity.
float toFloat(double value);

// Exact comparisons of an integer with a real limit, without passing the
// integer through a real number (which would drop digits above 2^53). A NaN
// limit compares false both ways.
bool isBelow(qint64 value, double limit);
bool isAbove(qint64 value, double limit);
bool isBelow(quint64 value, double limit);
bool isAbove(quint64 value, double limit);

// The same for an integer type that holds every whole number from `lowest`
// up to below `highest`: within that range the limit splits into its whole
// part (an exact integer of the type) and a fraction that decides equality.
template <typename Integer>
bool isBelowWithin(Integer value, double limit, double lowest, double highest)
{
    if (std::isnan(limit) || limit < lowest)
        return false;
    if (limit >= highest)
        return true;
    const double whole = std::trunc(limit);
    const Integer wholeValue = Integer(whole);
    return value < wholeValue || (value == wholeValue && limit > whole);
}

template <typename Integer>
bool isAboveWithin(Integer value, double limit, double lowest, double highest)
{
    if (std::isnan(limit) || limit >= highest)
        return false;
    if (limit < lowest)
        return true;
    const double whole = std::trunc(limit);
    const Integer wholeValue = Integer(whole);
    return value > wholeValue || (value == wholeValue && limit < whole);
}

// A whole number kept in a narrower field than the number given: says in
// one load line which value of the item's property is kept, unless `given`
// is that very number. With `forNoNumber` false, a text that is no whole
// number says nothing.
void sayKept(const AbstractTreeItem* item, const QString& name, const QVariant& given, qint64 kept,
             bool forNoNumber = true);

} // namespace PGuiItem_Number

#endif // PGUIITEM_NUMBER_H

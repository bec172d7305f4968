/*
 * Translates the named properties of a channel into the settings of its plotted line and back.
 * appendProperties declares the rows and enables the format properties, isOwnProperty picks out
 * the names that belong here, and apply and read convert between variants and the line. Some
 * values change on the way in: offsets are negated, pen widths are clamped and unknown number
 * formats are replaced. read works from the line, so it returns what was kept rather than what was
 * given.
 */
#include "PGuiItem_PlotChannel.h"

#include "KavrioProperty.h"
#include "PGuiItem_Number.h"
#include "Plugin_GuiItem_Colors.h"
#include "Plugin_GuiItem_Widget.h"
#include "xyGraphChannel.h"

#include <QDoubleValidator>
#include <QIntValidator>

#include <algorithm>

namespace {

const QString keyOffsetX = QStringLiteral("offset-x");
const QString keyOffsetY = QStringLiteral("offset-y");
const QString keyUnitPerDivisionY = QStringLiteral("unit-per-division-y");
const QString keyPenWidth = QStringLiteral("pen-width");
// The widest pen QPen takes.
constexpr int largestPenWidth = 32767;
const QString keyColor = QStringLiteral("color");
const QString keyFormatString = QStringLiteral("format-string");
const QString keyFieldWidth = QStringLiteral("format-field-width");
const QString keyFillChar = QStringLiteral("format-fill-char");
const QString keyPrecision = QStringLiteral("format-precision");
const QString keyFloatFormat = QStringLiteral("format-format");

} // namespace

void PGuiItem_PlotChannel::appendProperties(Plugin_GuiItem_Widget* item)
{
    // The format properties are enabled by key, not created; the rows below are what this function
    // appends.
    for (const QString* key : {&keyFormatString, &keyFieldWidth, &keyFillChar, &keyPrecision, &keyFloatFormat})
        item->setKavrioPropertyEnable(*key, true);

    const struct
    {
        // A reference is enough, because the keys have namespace scope and outlive this table.
        const QString& key;
        KavrioProperty::InputType inputType;
        const char* defaultValue;
        const char* doc;
    } rows[] = {
        {keyOffsetX, KavrioProperty::InputType_lineEdit, "0", "Channel specific X offset."},
        {keyOffsetY, KavrioProperty::InputType_lineEdit, "0", "Channel specific Y offset."},
        {keyUnitPerDivisionY, KavrioProperty::InputType_lineEdit, "1",
         "Channel specific unit per division on the Y axis."},
        {keyPenWidth, KavrioProperty::InputType_lineEdit, "0", "With of the pen used to draw the channel"},
        {keyColor, KavrioProperty::InputType_comboBox, "black", "Color used to draw the channel"},
    };
    for (const auto& row : rows) {
        auto* property = item->appendProperty(
            new KavrioProperty(row.key, row.inputType, true, QString::fromLatin1(row.defaultValue), false, false));
        property->setDoc(QString::fromLatin1(row.doc));
        // The validator's range of 0 to 10 is narrower than what apply keeps: a width of 50 passed
        // to apply stays 50. The rows that are neither width nor colour take a double.
        if (row.key == keyPenWidth)
            property->setValidator(new QIntValidator(0, 10));
        else if (row.key == keyColor)
            property->setOptions(Plugin_GuiItem_colors.options());
        else
            property->setValidator(new QDoubleValidator());
        // A negative unit per division draws the line upside down; the line
        // divides by it, so 0 is refused.
        if (row.key == keyUnitPerDivisionY)
            property->setNumberRule(KavrioProperty::NumberRule_nonZero);
        else if (row.key == keyOffsetX || row.key == keyOffsetY)
            property->setNumberRule(KavrioProperty::NumberRule_finite);
    }
    // This property isn't one of the rows above, so the item must already have it. Changing its
    // default makes "disabled" the value a channel starts from.
    item->kavrioProperty(QStringLiteral("enabled"))->setDefaultValue(QStringLiteral("disabled"));
}

bool PGuiItem_PlotChannel::isOwnProperty(const QString& name)
{
    // Covers the five appended keys and the five format keys. A row added to appendProperties
    // needs its key here as well.
    for (const QString* key : {&keyOffsetX, &keyOffsetY, &keyUnitPerDivisionY, &keyPenWidth, &keyColor,
                               &keyFormatString, &keyFieldWidth, &keyFillChar, &keyPrecision, &keyFloatFormat}) {
        if (name == *key)
            return true;
    }
    return false;
}

void PGuiItem_PlotChannel::apply(const AbstractTreeItem* item, xyGraphChannel& line, const QString& name,
                                  const QVariant& value)
{
    // Converted once for the branches that work on text: colour, fill character and number format.
    const QString text = value.toString();
    // The offsets are kept negated: the line adds them to a point. A scale
    // of 0 is kept as given: the line then places no point, rather than
    // dividing by zero.
    if (name == keyOffsetX) {
        // An offset of 2 is kept as -2, so a point at x = 5 is placed at 3. read negates it again,
        // and both places have to change together.
        line.offsetX = -value.toDouble();
    } else if (name == keyOffsetY) {
        line.offsetY = -value.toDouble();
    } else if (name == keyUnitPerDivisionY) {
        line.scaleY = value.toDouble();
    } else if (name == keyPenWidth) {
        // A pen holds widths from 0 to 32767: Qt's pen keeps its old width
        // for any other, so the nearest of those is kept instead.
        const int width = std::clamp(value.toInt(), 0, largestPenWidth);
        // Gets the value as given beside the width that is kept: 40000 against 32767, or -3
        // against 0.
        PGuiItem_Number::sayKept(item, name, value, width, false);
        line.setWidth(width);
    } else if (name == keyColor) {
        line.setColor(text);
    } else if (name == keyFieldWidth) {
        line.setFormatFieldWidth(value.toInt());
    } else if (name == keyFillChar) {
        // at(0) needs a character to be there, so empty text becomes a null QChar instead. Of a
        // longer text just the first character counts: "ab" gives "a".
        line.setFormatFillChar(text.isEmpty() ? QChar() : text.at(0));
    } else if (name == keyPrecision) {
        line.setFormatPrecision(value.toInt());
    } else if (name == keyFloatFormat) {
        // Text of any length but 1 gives a null QChar, which matches no letter below, so "ff" ends
        // as 'g' just as "x" does.
        const QChar first = text.size() == 1 ? text.at(0) : QChar();
        const bool known = first == QLatin1Char('e') || first == QLatin1Char('E') || first == QLatin1Char('f')
                           || first == QLatin1Char('G');
        // 'g' is missing from the test because the fallback already yields it.
        line.setFormatFormat(known ? first.toLatin1() : 'g');
    }
}

QVariant PGuiItem_PlotChannel::read(const xyGraphChannel& line, const QString& name)
{
    // Undoes the negation of apply, so the caller gets back the sign it gave; a 0, kept as -0.0,
    // returns as plain 0.0.
    if (name == keyOffsetX)
        return -line.offsetX;
    if (name == keyOffsetY)
        return -line.offsetY;
    if (name == keyUnitPerDivisionY)
        return line.scaleY;
    if (name == keyPenWidth)
        return line.getWidth();
    if (name == keyColor)
        return line.getColor();
    if (name == keyFormatString)
        return line.getFormatString();
    if (name == keyFieldWidth)
        return line.getFormatFieldWidth();
    if (name == keyPrecision)
        return line.getFormatPrecision();
    // Wrapped into a string of one character, the form that apply accepts, so the value read can
    // be applied again unchanged.
    if (name == keyFloatFormat)
        return QString(QLatin1Char(line.getFormatFormat()));
    // An invalid variant tells the caller that no branch above matched the name.
    return QVariant();
}

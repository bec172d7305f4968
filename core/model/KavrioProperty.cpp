/*
 * Holds the settings of one property and converts its value between the stored QVariant and the
 * text of a one-line editor. The setFormatAs methods choose a format kind, and encodeValue,
 * decodeValue and numberCheck all branch on it, so a number with its own format needs that call
 * before it is shown, read back or checked. The validator in use is a plain pointer, with an
 * owning pointer beside it that is filled only when the property has to delete the object.
 */
#include "KavrioProperty.h"

#include "KavrioProperty_FloatValidator.h"
#include "KavrioProperty_IntegerValidator.h"
#include "NumberText.h"

#include <QDoubleValidator>
#include <QIntValidator>
#include <QRegularExpressionValidator>

KavrioProperty::KavrioProperty(QString name, InputType inputType, bool enabled, QString defaultValue,
                               bool mandatory, bool omitIfDefault)
    : inputType(inputType)
    , name(std::move(name))
    , defaultValue(QVariant(defaultValue))
    , mandatory(mandatory)
    , omitIfDefault(omitIfDefault)
    , enabled(enabled)
{
}

// Defined here because the header only forward-declares QValidator, and unique_ptr needs the
// complete type to delete it.
KavrioProperty::~KavrioProperty() = default;

void KavrioProperty::setSupportedVersion(const Version& from, const Version& to)
{
    supportedFrom = from;
    supportedTo = to;
}

bool KavrioProperty::isValidForVersion(const Version& v) const
{
    if (v.isUndefined())
        return true;
    // Each bound is tested for being undefined before it is compared, so the -1, 0, 0 that stands
    // for an unset bound does not take part in the ordering.
    if (!supportedFrom.isUndefined() && v < supportedFrom)
        return false;
    if (supportedTo.isUndefined())
        return true;
    return v <= supportedTo;
}

QString KavrioProperty::getDoc() const
{
    QString result = doc;
    // A dynamic_cast of a null pointer gives null, so a property without a validator, or with one
    // of another class, returns its text with nothing added.
    const QValidator* v = validator;
    if (const auto* intValidator = dynamic_cast<const QIntValidator*>(v)) {
        result += QStringLiteral("<p>Format: integer, min=%1, max=%2.</p>")
                      .arg(intValidator->bottom())
                      .arg(intValidator->top());
    } else if (const auto* doubleValidator = dynamic_cast<const QDoubleValidator*>(v)) {
        result += QStringLiteral("<p>Format: integer, min=%1, max=%2, decimals=%3.</p>")
                      .arg(doubleValidator->bottom(), 0, 'g', -1)
                      .arg(doubleValidator->top(), 0, 'g', -1)
                      .arg(doubleValidator->decimals());
    } else if (const auto* regexValidator = dynamic_cast<const QRegularExpressionValidator*>(v)) {
        result += QStringLiteral("<p>Format: String, regular expression=%1</p>")
                      .arg(regexValidator->regularExpression().pattern());
    }
    return result;
}

void KavrioProperty::setFormatAsUint(int base, QString formatString, int fieldWidth, QChar fillChar)
{
    formatKind = FormatKind_uint;
    this->base = base;
    this->formatString = std::move(formatString);
    this->fieldWidth = fieldWidth;
    this->fillChar = fillChar;
}

void KavrioProperty::setFormatAsSint(int base, QString formatString, int fieldWidth, QChar fillChar)
{
    formatKind = FormatKind_sint;
    this->base = base;
    this->formatString = std::move(formatString);
    this->fieldWidth = fieldWidth;
    this->fillChar = fillChar;
}

void KavrioProperty::setFormatAsFloat(int precision, char formatChar, QString formatString, int fieldWidth,
                                      QChar fillChar)
{
    formatKind = FormatKind_float;
    this->precision = precision;
    this->formatChar = formatChar;
    this->formatString = std::move(formatString);
    this->fieldWidth = fieldWidth;
    this->fillChar = fillChar;
}

const QValidator* KavrioProperty::numberCheck(int metaType) const
{
    // Asked before the format kind is looked at, so a float or double is held to its range and
    // number rule even when it has a format of its own. Other types get null here and go on to the
    // integer check.
    if (const QValidator* check = KavrioProperty_FloatValidator::forType(metaType, numberRule))
        return check;
    if (formatKind != FormatKind_default)
        return nullptr;
    return KavrioProperty_IntegerValidator::forType(metaType);
}

QString KavrioProperty::valueText(const QVariant& value)
{
    // QVariant writes a float as the double it widens to: 0.1f would be
    // "0.10000000149011612".
    if (value.userType() == QMetaType::Float)
        return NumberText::floatToString(value.toFloat());
    return value.toString();
}

QString KavrioProperty::encodeValue(QVariant value) const
{
    switch (formatKind) {
    case FormatKind_uint: {
        // The digits are padded and put in upper case before they enter formatString, so a prefix
        // there keeps its case and does not count towards the width: 255 with base 16, width 4,
        // fill '0' and format "0x%1" becomes "00ff", "00FF", then "0x00FF".
        const QString digits =
            QStringLiteral("%1").arg(value.toULongLong(), fieldWidth, base, fillChar).toUpper();
        return formatString.arg(digits, 0, QLatin1Char(' '));
    }
    case FormatKind_sint: {
        const QString digits =
            QStringLiteral("%1").arg(value.toLongLong(), fieldWidth, base, fillChar).toUpper();
        return formatString.arg(digits, 0, QLatin1Char(' '));
    }
    case FormatKind_float:
        // Formatted in one step without toUpper, and the value passes through float first, so a
        // double shows float precision. With precision 2, 'f', width 0 and format "%1 V", 1.5
        // gives "1.50 V".
        return formatString.arg(double(value.toFloat()), fieldWidth, formatChar, precision, fillChar);
    default:
        return valueText(value);
    }
}

QVariant KavrioProperty::decodeValue(QString text) const
{
    // The type of the result follows the format kind and not the type the item holds: qulonglong,
    // qlonglong, float, or the unchanged text as a QString.
    switch (formatKind) {
    case FormatKind_uint:
        return QVariant(qulonglong(NumberText::stringToUint(text)));
    case FormatKind_sint:
        return QVariant(qlonglong(NumberText::stringToSint(text)));
    case FormatKind_float:
        return QVariant(text.toFloat());
    default:
        return QVariant(text);
    }
}

void KavrioProperty::setValidator(QValidator* newValidator)
{
    // The owner frees its validator with delete, so the new one must come from new and must not be
    // deleted elsewhere. Null leaves the property without a validator.
    ownedValidator.reset(newValidator);
    validator = newValidator;
}

void KavrioProperty::setSharedValidator(QValidator* sharedValidator)
{
    // Emptying the owner keeps the destructor from deleting a validator that others still use.
    ownedValidator.reset();
    validator = sharedValidator;
}

void KavrioProperty::setOptions(QMap<QString, QVariant> newOptions)
{
    options = std::move(newOptions);
}

void KavrioProperty::setOptions(QStringList list)
{
    options = optionsOf(list);
}

QMap<QString, QVariant> KavrioProperty::optionsOf(const QStringList& list)
{
    QMap<QString, QVariant> choices;
    // QMap sorts by key and holds one entry per key, so the list "b", "a", "b" gives the choices
    // "a" and "b".
    for (const QString& text : list)
        choices.insert(text, QVariant(text));
    return choices;
}

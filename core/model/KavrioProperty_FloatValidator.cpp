#include "KavrioProperty_FloatValidator.h"

#include <QLocale>
#include <QMetaType>

#include <cfloat>
#include <cmath>

KavrioProperty_FloatValidator::KavrioProperty_FloatValidator(double limit, QObject* parent)
    : QValidator(parent), limit(limit)
{
}

const KavrioProperty_FloatValidator* KavrioProperty_FloatValidator::forType(int metaType)
{
    static const KavrioProperty_FloatValidator floatRange(double(FLT_MAX));
    static const KavrioProperty_FloatValidator doubleRange(DBL_MAX);
    if (metaType == QMetaType::Float)
        return &floatRange;
    if (metaType == QMetaType::Double)
        return &doubleRange;
    return nullptr;
}

QValidator::State KavrioProperty_FloatValidator::validate(QString& input, int&) const
{
    const QString text = input.trimmed();
    // The words the property box and the files show for the values that are
    // no finite number: typed as such, they are meant.
    const QString word = text.startsWith(QLatin1Char('-')) || text.startsWith(QLatin1Char('+')) ? text.mid(1) : text;
    for (const QString& special : {QStringLiteral("inf"), QStringLiteral("nan")}) {
        if (!word.isEmpty() && special.startsWith(word, Qt::CaseInsensitive))
            return word.size() == special.size() ? Acceptable : Intermediate;
    }
    for (const QChar c : text) {
        if (!c.isDigit() && c != QLatin1Char('.') && c != QLatin1Char('-') && c != QLatin1Char('+')
            && c != QLatin1Char('e') && c != QLatin1Char('E'))
            return Invalid;
    }
    // A number beyond the range would be kept as "inf": not as typed.
    bool isNumber = false;
    const double value = QLocale::c().toDouble(text, &isNumber);
    if (!isNumber || !std::isfinite(value) || std::fabs(value) > limit)
        return Intermediate;
    return Acceptable;
}

#include "KavrioProperty_FloatValidator.h"

#include <QLocale>
#include <QMetaType>

#include <cfloat>
#include <cmath>

KavrioProperty_FloatValidator::KavrioProperty_FloatValidator(double limit, KavrioProperty::NumberRule rule,
                                                             QObject* parent)
    : QValidator(parent), limit(limit), rule(rule)
{
}

const KavrioProperty_FloatValidator* KavrioProperty_FloatValidator::forType(int metaType,
                                                                            KavrioProperty::NumberRule rule)
{
    using Rule = KavrioProperty::NumberRule;
    static const KavrioProperty_FloatValidator floatAny(double(FLT_MAX), Rule::NumberRule_any);
    static const KavrioProperty_FloatValidator floatFinite(double(FLT_MAX), Rule::NumberRule_finite);
    static const KavrioProperty_FloatValidator floatPositive(double(FLT_MAX), Rule::NumberRule_positive);
    static const KavrioProperty_FloatValidator doubleAny(DBL_MAX, Rule::NumberRule_any);
    static const KavrioProperty_FloatValidator doubleFinite(DBL_MAX, Rule::NumberRule_finite);
    static const KavrioProperty_FloatValidator doublePositive(DBL_MAX, Rule::NumberRule_positive);
    const KavrioProperty_FloatValidator* const floatRange[] = {&floatAny, &floatFinite, &floatPositive};
    const KavrioProperty_FloatValidator* const doubleRange[] = {&doubleAny, &doubleFinite, &doublePositive};
    const int index = rule == Rule::NumberRule_positive ? 2 : rule == Rule::NumberRule_finite ? 1 : 0;
    if (metaType == QMetaType::Float)
        return floatRange[index];
    if (metaType == QMetaType::Double)
        return doubleRange[index];
    return nullptr;
}

QValidator::State KavrioProperty_FloatValidator::validate(QString& input, int&) const
{
    const QString text = input.trimmed();
    // The words the property box and the files show for the values that are
    // no finite number: typed as such, they are meant where the property
    // can work with them.
    const QString word = text.startsWith(QLatin1Char('-')) || text.startsWith(QLatin1Char('+')) ? text.mid(1) : text;
    for (const QString& special : {QStringLiteral("inf"), QStringLiteral("nan")}) {
        if (!word.isEmpty() && special.startsWith(word, Qt::CaseInsensitive))
            return word.size() == special.size() && rule == KavrioProperty::NumberRule_any ? Acceptable
                                                                                            : Intermediate;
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
    // Nor is one that is not 0 but would be kept as 0 (1e-50 in a float).
    if (value != 0.0 && limit <= double(FLT_MAX) && float(value) == 0.0f)
        return Intermediate;
    if (rule == KavrioProperty::NumberRule_positive && !(value > 0.0))
        return Intermediate;
    return Acceptable;
}

#include "KavrioProperty_FloatValidator.h"

#include <QLocale>
#include <QMetaType>

#include <cfloat>
#include <cmath>

namespace {

// The text without a leading sign.
QString withoutSign(const QString& text)
{
    return text.startsWith(QLatin1Char('-')) || text.startsWith(QLatin1Char('+')) ? text.mid(1) : text;
}

} // namespace

KavrioProperty_FloatValidator::KavrioProperty_FloatValidator(double limit, KavrioProperty::NumberRule rule,
                                                             QObject* parent)
    : QValidator(parent), limit(limit), rule(rule)
{
}

const KavrioProperty_FloatValidator* KavrioProperty_FloatValidator::forType(int metaType,
                                                                            KavrioProperty::NumberRule rule)
{
    using Rule = KavrioProperty::NumberRule;
    static const KavrioProperty_FloatValidator floats[] = {
        KavrioProperty_FloatValidator(double(FLT_MAX), Rule::NumberRule_any),
        KavrioProperty_FloatValidator(double(FLT_MAX), Rule::NumberRule_finite),
        KavrioProperty_FloatValidator(double(FLT_MAX), Rule::NumberRule_nonZero),
        KavrioProperty_FloatValidator(double(FLT_MAX), Rule::NumberRule_positiveOrMinusOne)};
    static const KavrioProperty_FloatValidator doubles[] = {
        KavrioProperty_FloatValidator(DBL_MAX, Rule::NumberRule_any),
        KavrioProperty_FloatValidator(DBL_MAX, Rule::NumberRule_finite),
        KavrioProperty_FloatValidator(DBL_MAX, Rule::NumberRule_nonZero),
        KavrioProperty_FloatValidator(DBL_MAX, Rule::NumberRule_positiveOrMinusOne)};
    const int index = rule >= Rule::NumberRule_any && rule <= Rule::NumberRule_positiveOrMinusOne ? int(rule) : 0;
    if (metaType == QMetaType::Float)
        return &floats[index];
    if (metaType == QMetaType::Double)
        return &doubles[index];
    return nullptr;
}

bool KavrioProperty_FloatValidator::isWord(const QString& text)
{
    const QString word = withoutSign(text.trimmed());
    return word.compare(QLatin1String("inf"), Qt::CaseInsensitive) == 0
           || word.compare(QLatin1String("nan"), Qt::CaseInsensitive) == 0;
}

QValidator::State KavrioProperty_FloatValidator::validate(QString& input, int&) const
{
    const QString text = input.trimmed();
    // The words the property box and the files show for the values that are
    // no finite number: typed as such, they are meant where the property
    // can work with them.
    const QString word = withoutSign(text);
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
    const bool isFloat = limit <= double(FLT_MAX);
    if (value != 0.0 && isFloat && float(value) == 0.0f)
        return Intermediate;
    switch (rule) {
    case KavrioProperty::NumberRule_nonZero:
        return value != 0.0 ? Acceptable : Intermediate;
    case KavrioProperty::NumberRule_positiveOrMinusOne: {
        // -1 as the property keeps it: in a float, -1.00000001 is -1 too.
        const bool minusOne = isFloat ? float(value) == -1.0f : value == -1.0;
        return value > 0.0 || minusOne ? Acceptable : Intermediate;
    }
    default:
        return Acceptable;
    }
}

#ifndef KAVRIOPROPERTY_FLOATVALIDATOR_H
#define KAVRIOPROPERTY_FLOATVALIDATOR_H

#include "KavrioProperty.h"
#include "qvkavrio_export.h"

#include <QValidator>

// Input check of the properties that hold a float or a double: the text must
// read as a finite number (C notation, as files and the properties read it)
// within the type's range, or one of the words "inf", "-inf" and "nan" that
// stand for the values that are no finite number. Other letters are refused
// outright, as an integer field refuses them; a number beyond the range,
// which would be kept as "inf", one that is not 0 but would be kept as 0,
// and a number not yet complete ("-", "1e") are not acceptable. The
// property's number rule narrows it further: every rule but any refuses the
// words, non-zero refuses 0, positive or -1 takes only numbers above 0 and
// -1. The same check decides where a value is typed and where it is loaded.
class QVKAVRIO_EXPORT KavrioProperty_FloatValidator : public QValidator
{
public:
    // The largest magnitude taken: FLT_MAX for a float, DBL_MAX for a
    // double.
    explicit KavrioProperty_FloatValidator(double limit,
                                           KavrioProperty::NumberRule rule = KavrioProperty::NumberRule_any,
                                           QObject* parent = nullptr);

    // The checks for a value of that type under that rule, shared by every
    // row; null for any other type.
    static const KavrioProperty_FloatValidator*
    forType(int metaType, KavrioProperty::NumberRule rule = KavrioProperty::NumberRule_any);

    // Whether the text is one of the words for a value that is no finite
    // number, with or without a sign, in any case.
    static bool isWord(const QString& text);

    State validate(QString& input, int& position) const override;

private:
    double limit;
    KavrioProperty::NumberRule rule;
};

#endif // KAVRIOPROPERTY_FLOATVALIDATOR_H

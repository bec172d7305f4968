#ifndef KAVRIOPROPERTY_INTEGERVALIDATOR_H
#define KAVRIOPROPERTY_INTEGERVALIDATOR_H

#include "qvkavrio_export.h"

#include <QValidator>
#include <QtGlobal>

// Input check of the properties that hold a whole number: the text must read
// as one in decimal (digits after an optional sign, as files and the
// properties read it) within the range of the type the item keeps it in.
// Letters, a point, an exponent and a base prefix are refused outright, as
// an integer field refuses them; an empty text, a lone sign and a number
// beyond the type's range are not acceptable. The same check decides where
// a value is typed and where it is loaded, so that what the property box
// refuses is never read from a file as 0.
class QVKAVRIO_EXPORT KavrioProperty_IntegerValidator : public QValidator
{
public:
    KavrioProperty_IntegerValidator(qint64 bottom, quint64 top, QObject* parent = nullptr);

    // The check for a value of that type, shared by every row; null for a
    // type that holds no whole number.
    static const KavrioProperty_IntegerValidator* forType(int metaType);

    qint64 bottom() const { return least; }
    quint64 top() const { return most; }

    State validate(QString& input, int& position) const override;

private:
    qint64 least;
    quint64 most;
};

#endif // KAVRIOPROPERTY_INTEGERVALIDATOR_H

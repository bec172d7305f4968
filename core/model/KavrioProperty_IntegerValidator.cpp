#include "KavrioProperty_IntegerValidator.h"

#include <QMetaType>

#include <limits>

KavrioProperty_IntegerValidator::KavrioProperty_IntegerValidator(qint64 bottom, quint64 top, QObject* parent)
    : QValidator(parent), least(bottom), most(top)
{
}

const KavrioProperty_IntegerValidator* KavrioProperty_IntegerValidator::forType(int metaType)
{
    static const KavrioProperty_IntegerValidator ints(std::numeric_limits<int>::min(),
                                                      quint64(std::numeric_limits<int>::max()));
    static const KavrioProperty_IntegerValidator uints(0, std::numeric_limits<uint>::max());
    static const KavrioProperty_IntegerValidator longs(std::numeric_limits<qint64>::min(),
                                                       quint64(std::numeric_limits<qint64>::max()));
    static const KavrioProperty_IntegerValidator ulongs(0, std::numeric_limits<quint64>::max());
    static const KavrioProperty_IntegerValidator shorts(std::numeric_limits<short>::min(),
                                                        quint64(std::numeric_limits<short>::max()));
    static const KavrioProperty_IntegerValidator ushorts(0, std::numeric_limits<ushort>::max());
    switch (metaType) {
    case QMetaType::Int:
        return &ints;
    case QMetaType::UInt:
        return &uints;
    case QMetaType::LongLong:
        return &longs;
    case QMetaType::ULongLong:
        return &ulongs;
    case QMetaType::Short:
        return &shorts;
    case QMetaType::UShort:
        return &ushorts;
    default:
        return nullptr;
    }
}

QValidator::State KavrioProperty_IntegerValidator::validate(QString& input, int&) const
{
    const QString text = input.trimmed();
    int at = 0;
    const bool negative = text.startsWith(QLatin1Char('-'));
    if (negative || text.startsWith(QLatin1Char('+')))
        at = 1;
    if (at == text.size())
        return Intermediate;
    // The magnitude, digit by digit: a number beyond 64 bits is beyond every
    // type's range, and is only known to be so without wrapping.
    quint64 magnitude = 0;
    bool beyond = false;
    for (; at < text.size(); ++at) {
        const QChar c = text.at(at);
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return Invalid;
        const quint64 digit = quint64(c.unicode() - '0');
        if (magnitude > (std::numeric_limits<quint64>::max() - digit) / 10)
            beyond = true;
        else
            magnitude = magnitude * 10 + digit;
    }
    if (beyond)
        return Intermediate;
    if (!negative)
        return magnitude <= most ? Acceptable : Intermediate;
    // "-0" is zero only where the type has a sign: an unsigned read refuses
    // the minus, so it is refused as typed rather than taken and then read
    // as no number.
    if (magnitude == 0)
        return least < 0 ? Acceptable : Intermediate;
    // -magnitude >= least, without forming -2^63 - 1.
    const quint64 deepest = least < 0 ? quint64(-(least + 1)) + 1 : 0;
    return magnitude <= deepest ? Acceptable : Intermediate;
}

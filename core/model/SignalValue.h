#ifndef SIGNALVALUE_H
#define SIGNALVALUE_H

// Conversions between a value record's 64-bit `value` and the native values
// of the signal types, shared by the typed signals and the typed ports. Not
// part of the library's interface.

#include "DataItem.h"
#include "Signal_Data.h"

#include <QDoubleValidator>
#include <QIntValidator>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <cmath>
#include <cstring>
#include <limits>

namespace SignalValue {

enum class Family
{
    Unsigned,
    Signed,
    Float
};

// How getDisplayValue writes a number.
enum class Display
{
    Unsigned32, // enumeration, "hex" or decimal, as unsigned 32-bit
    Unsigned64, // enumeration, "hex" or decimal, as unsigned 64-bit
    Signed32,   // decimal only
    Signed64,   // decimal only
    Float       // 8 significant digits
};

// The low `bytes` bytes of a value.
inline quint64 lowBits(quint64 value, int bytes)
{
    return bytes >= 8 ? value : value & ((quint64(1) << (8 * bytes)) - 1);
}

inline qint64 signExtend(quint64 value, int bytes)
{
    switch (bytes) {
    case 1:
        return qint8(quint8(value));
    case 2:
        return qint16(quint16(value));
    case 4:
        return qint32(quint32(value));
    default:
        return qint64(value);
    }
}

inline float floatFromBits(quint64 value)
{
    const quint32 bits = quint32(value);
    float number;
    std::memcpy(&number, &bits, sizeof(number));
    return number;
}

inline quint64 bitsFromFloat(float number)
{
    quint32 bits;
    std::memcpy(&bits, &number, sizeof(bits));
    return bits;
}

// Float to integer, truncated toward zero. C++ leaves the conversion of a
// value outside the target type undefined; here it saturates at the type's
// limits (infinities included) and NaN gives 0, so results do not depend on
// the compiler.
template <class Int>
Int truncateFloat(float number)
{
    static_assert(std::numeric_limits<Int>::is_signed, "signed targets only");
    if (std::isnan(number))
        return 0;
    // Both limits are powers of two, exact as floats.
    constexpr float lowest = float(std::numeric_limits<Int>::min());
    if (number <= lowest)
        return std::numeric_limits<Int>::min();
    if (number >= -lowest)
        return std::numeric_limits<Int>::max();
    return Int(number);
}

// Float to unsigned 64-bit: below 2^63 through the signed conversion (so
// negative numbers wrap like every narrower unsigned type), from 2^63 on as
// an unsigned number up to the largest one.
inline quint64 truncateToUint64(float number)
{
    constexpr float twoTo63 = 9223372036854775808.0f;
    if (std::isnan(number) || number < twoTo63)
        return quint64(truncateFloat<qint64>(number));
    if (number >= 2.0f * twoTo63)
        return std::numeric_limits<quint64>::max();
    return quint64(number);
}

// Writes the low `bytes` bytes of `bits` into a record as a scalar, leaving
// the bytes above as they were; the record is detached first.
inline void storeScalar(Signal_Data& record, quint64 bits, int bytes)
{
    const quint64 keep = bytes >= 8 ? 0 : ~lowBits(~quint64(0), bytes);
    record.setKind(Signal_Data::Kind_scalar);
    record.setValue((record.value() & keep) | lowBits(bits, bytes));
}

// --- One traits type per numeric signal type ------------------------------------------
// width: bytes of the record's value the type uses; fromFloat: the float
// conversion of its output port; variant: what getValue and the limits give.

struct Unsigned64
{
    static constexpr Family family = Family::Unsigned;
    static constexpr int width = 8;
    static constexpr Display display = Display::Unsigned64;
    static quint64 fromFloat(float number) { return truncateToUint64(number); }
    static QVariant variant(quint64 raw) { return QVariant(qulonglong(raw)); }
};

struct Uint32
{
    static constexpr Family family = Family::Unsigned;
    static constexpr int width = 4;
    static constexpr Display display = Display::Unsigned32;
    static quint64 fromFloat(float number) { return quint64(truncateFloat<qint64>(number)); }
    static QVariant variant(quint64 raw) { return QVariant(uint(quint32(raw))); }
};

struct Uint16
{
    static constexpr Family family = Family::Unsigned;
    static constexpr int width = 2;
    static constexpr Display display = Display::Unsigned32;
    static quint64 fromFloat(float number) { return quint64(qint64(truncateFloat<qint32>(number))); }
    static QVariant variant(quint64 raw) { return QVariant(int(quint16(raw))); }
};

struct Uint8
{
    static constexpr Family family = Family::Unsigned;
    static constexpr int width = 1;
    static constexpr Display display = Display::Unsigned32;
    static quint64 fromFloat(float number) { return quint64(qint64(truncateFloat<qint16>(number))); }
    static QVariant variant(quint64 raw) { return QVariant(int(quint8(raw))); }
};

struct Sint64
{
    static constexpr Family family = Family::Signed;
    static constexpr int width = 8;
    static constexpr Display display = Display::Signed64;
    static quint64 fromFloat(float number) { return quint64(truncateFloat<qint64>(number)); }
    static QVariant variant(quint64 raw) { return QVariant(qlonglong(raw)); }
};

struct Sint32
{
    static constexpr Family family = Family::Signed;
    static constexpr int width = 4;
    static constexpr Display display = Display::Signed32;
    static quint64 fromFloat(float number) { return quint64(qint64(truncateFloat<qint32>(number))); }
    static QVariant variant(quint64 raw) { return QVariant(int(qint32(quint32(raw)))); }
};

struct Sint16
{
    static constexpr Family family = Family::Signed;
    static constexpr int width = 2;
    static constexpr Display display = Display::Signed32;
    static quint64 fromFloat(float number) { return quint64(qint64(truncateFloat<qint16>(number))); }
    static QVariant variant(quint64 raw) { return QVariant(int(qint16(quint16(raw)))); }
};

struct Sint8
{
    // The float goes through 16 bits, then its low byte is taken.
    static constexpr Family family = Family::Signed;
    static constexpr int width = 1;
    static constexpr Display display = Display::Signed32;
    static quint64 fromFloat(float number) { return quint64(qint64(truncateFloat<qint16>(number))); }
    static QVariant variant(quint64 raw) { return QVariant(int(qint8(quint8(raw)))); }
};

struct Float32
{
    static constexpr Family family = Family::Float;
    static constexpr int width = 4;
    static constexpr Display display = Display::Float;
    static QVariant variant(quint64 raw) { return QVariant(floatFromBits(raw)); }
};

// --- Text ------------------------------------------------------------------------------

// A text as the type's number, in the record's bit form; what does not parse
// gives 0.
template <class T>
quint64 parse(const QString& text)
{
    if constexpr (T::family == Family::Float) {
        return bitsFromFloat(text.toFloat());
    } else if constexpr (T::family == Family::Signed) {
        return quint64(DataItem::stringToSint(text));
    } else {
        return DataItem::stringToUint(text);
    }
}

template <class T>
void storeText(Signal_Data& record, const QString& text)
{
    storeScalar(record, parse<T>(text), T::width);
}

// The tree view's text of a model value.
template <class T>
QVariant displayValue(const DataItem& signal, bool withEnumeration)
{
    const QVariant& model = signal.modelValue;
    if (!model.isValid())
        return QVariant();
    if constexpr (T::display == Display::Float) {
        return QString::number(double(model.toFloat()), 'g', 8);
    } else if constexpr (T::display == Display::Signed64) {
        return QString::number(model.toLongLong());
    } else if constexpr (T::display == Display::Signed32) {
        return QString::number(model.toInt());
    } else {
        if (withEnumeration && signal.hasEnum()) {
            if (const KavrioProperty_EnumItem* entry = signal.getEnum().get(model.toULongLong()))
                return entry->value;
            return model;
        }
        const quint64 number = T::display == Display::Unsigned64 ? quint64(model.toULongLong())
                                                                  : quint64(model.toUInt());
        if (signal.format == 1)
            return QStringLiteral("0x") + QString::number(number, 16).toUpper();
        return QString::number(number);
    }
}

// --- Property rows of the typed signals ----------------------------------------------

// Switches the rows that depend on the type; "min" and "max" go together.
inline void setPropertyRows(DataItem& signal, bool unit, bool dataSize, bool access, bool defaultValue, bool limits,
                            bool enumeration, bool format)
{
    signal.setKavrioPropertyEnable(QStringLiteral("unit"), unit);
    signal.setKavrioPropertyEnable(QStringLiteral("data-size"), dataSize);
    signal.setKavrioPropertyEnable(QStringLiteral("access"), access);
    signal.setKavrioPropertyEnable(QStringLiteral("default"), defaultValue);
    signal.setKavrioPropertyEnable(QStringLiteral("min"), limits);
    signal.setKavrioPropertyEnable(QStringLiteral("max"), limits);
    signal.setKavrioPropertyEnable(QStringLiteral("enum"), enumeration);
    signal.setKavrioPropertyEnable(QStringLiteral("format"), format);
}

// Editor validators of "default", "min" and "max". A validator is only read,
// and every signal of a type checks the same range: one validator per range
// is made on first use and shared by the rows of every signal (never
// deleted).
template <int Bottom, int Top>
inline void setLimitValidators(DataItem& signal)
{
    static QValidator* const limits = new QIntValidator(Bottom, Top, nullptr);
    for (const QString& row : {QStringLiteral("default"), QStringLiteral("min"), QStringLiteral("max")})
        signal.kavrioProperty(row)->setSharedValidator(limits);
}

inline void setFloatLimitValidators(DataItem& signal)
{
    static QValidator* const limits = new QDoubleValidator(nullptr);
    for (const QString& row : {QStringLiteral("default"), QStringLiteral("min"), QStringLiteral("max")})
        signal.kavrioProperty(row)->setSharedValidator(limits);
}

// What groups and devices hold: every type but a bitfield, which belongs in a
// register.
inline QStringList containerChildTypes()
{
    return {QStringLiteral("bit"),    QStringLiteral("char"),   QStringLiteral("device"), QStringLiteral("float"),
            QStringLiteral("group"),  QStringLiteral("register"), QStringLiteral("sint8"), QStringLiteral("sint16"),
            QStringLiteral("sint32"), QStringLiteral("sint64"), QStringLiteral("uint8"),  QStringLiteral("uint16"),
            QStringLiteral("uint32"), QStringLiteral("uint64")};
}

// Shared like the limit validators.
inline void setDataSizeValidator(DataItem& signal)
{
    static QValidator* const bits = new QIntValidator(0, 64, nullptr);
    signal.kavrioProperty(QStringLiteral("data-size"))->setSharedValidator(bits);
}

} // namespace SignalValue

#endif // SIGNALVALUE_H

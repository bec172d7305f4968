/*
 * Converts between the raw bits in a signal record and the native values of a port owner. The
 * templates hold the conversions, chosen at compile time by the family and width of a traits type,
 * and a macro stamps out a thin input and output class per numeric type around them. Incoming
 * records go through dispatchToOwner to one of the owner's receiveValue overloads; outgoing values
 * go through a toSignalData overload into the record, and echo can hand them back to the writer.
 * The char pair is written out by hand because it carries bytes and has no scalar form.
 */
#include "Signal_PortTyped.h"

#include "DataItem.h"
#include "SignalValue.h"
#include "Signal_PortOwner.h"

using namespace SignalValue;

namespace {

// Hands a scalar of type T to the owner's receiver of its family.
template <class T>
void deliver(Signal_PortOwner* owner, Signal_PortIn* port, quint64 raw, bool direct)
{
    // The result type picks the receiver overload: raw 0xFF reaches the owner as quint64 255 for
    // Uint8 but as qint64 -1 for Sint8. Only the branch of T's family is compiled, so the casts
    // must stay exact or another overload would be chosen.
    if constexpr (T::family == Family::Float)
        owner->receiveValue(port, floatFromBits(raw), direct);
    else if constexpr (T::family == Family::Signed)
        owner->receiveValue(port, qint64(signExtend(raw, T::width)), direct);
    else
        owner->receiveValue(port, quint64(lowBits(raw, T::width)), direct);
}

// Same choice by family as deliver, but for receiveDefault, which gets neither a port nor a direct
// flag.
template <class T>
void deliverDefault(Signal_PortOwner* owner, const DataItem* signal)
{
    // A port may be reset while it has no signal; the owner then gets 0, or 0.0 for Float.
    const quint64 raw = signal ? signal->defaultValue.value() : 0;
    if constexpr (T::family == Family::Float)
        owner->receiveDefault(floatFromBits(raw));
    else if constexpr (T::family == Family::Signed)
        owner->receiveDefault(qint64(signExtend(raw, T::width)));
    else
        owner->receiveDefault(quint64(lowBits(raw, T::width)));
}

// Hot path: no allocation, the record is read in place.
template <class T>
void dispatch(Signal_PortIn* port, Signal_Data& data, bool direct)
{
    // A record holding bytes bypasses the traits altogether, and the direct flag is dropped
    // because that receiver takes none.
    if (data.isScalar())
        deliver<T>(port->getOwner(), port, data.value(), direct);
    else
        port->getOwner()->receiveValue(port, data.bytes());
}

// For Float the number is converted first and its bit pattern stored, so 1 becomes 0x3F800000. A
// float holds 24 significant bits, so larger integers may be rounded: 16777217 is stored as
// 16777216.
template <class T>
void fromUnsigned(quint64 value, Signal_Data& data)
{
    if constexpr (T::family == Family::Float)
        storeScalar(data, bitsFromFloat(float(value)), T::width);
    else
        storeScalar(data, value, T::width);
}

// The cast to quint64 keeps the two's complement bits, so one path serves signed and unsigned
// types. For example -2 becomes 0xFFFFFFFFFFFFFFFE, whose low byte 0xFE reads as -2 in Sint8 and
// as 254 in Uint8.
template <class T>
void fromSigned(qint64 value, Signal_Data& data)
{
    if constexpr (T::family == Family::Float)
        storeScalar(data, bitsFromFloat(float(value)), T::width);
    else
        storeScalar(data, quint64(value), T::width);
}

// Float needs its own branch: the integer 1 stored as a bit pattern would read back as a tiny
// fraction instead of 1.0.
template <class T>
void fromBool(bool value, Signal_Data& data)
{
    if constexpr (T::family == Family::Float)
        storeScalar(data, bitsFromFloat(value ? 1.0f : 0.0f), T::width);
    else
        storeScalar(data, value ? 1 : 0, T::width);
}

// A Float keeps its exact bits. For the integer types the traits' fromFloat decides how fractions
// and out-of-range values are turned into raw bits. The branch is discarded for Float, so those
// traits need no such function.
template <class T>
void fromFloat(float value, Signal_Data& data)
{
    if constexpr (T::family == Family::Float)
        storeScalar(data, bitsFromFloat(value), T::width);
    else
        storeScalar(data, T::fromFloat(value), T::width);
}

// The echo runs through the same conversion as an incoming record, so the writer sees the value as
// stored, after narrowing to the type, and not as it was passed in. The port argument is null
// because no input port took part; an owner that enables echo must cope with that in receiveValue.
template <class T>
void echoTo(Signal_PortOwner* owner, const Signal_Data& data)
{
    if (owner->isEcho())
        deliver<T>(owner, nullptr, data.value(), true);
}

} // namespace

// Every numeric pair is the same code over its type's traits.
#define KAVRIO_NUMERIC_PORT_PAIR(Name, Traits)                                                                         \
    Signal_PortIn##Name::Signal_PortIn##Name(Signal_PortOwner* owner)                                               \
        : Signal_PortIn(owner)                                                                                         \
    {                                                                                                                  \
    }                                                                                                                  \
    void Signal_PortIn##Name::reset()                                                                                  \
    {                                                                                                                  \
        Signal_PortIn::reset();                                                                                        \
        deliverDefault<Traits>(getOwner(), getSignal());                                                               \
    }                                                                                                                  \
    void Signal_PortIn##Name::dispatchToOwner(Signal_Data& data, bool direct)                                          \
    {                                                                                                                  \
        dispatch<Traits>(this, data, direct);                                                                          \
    }                                                                                                                  \
    Signal_PortOut##Name::Signal_PortOut##Name(Signal_PortOwner* owner)                                             \
        : Signal_PortOut(owner)                                                                                        \
    {                                                                                                                  \
    }                                                                                                                  \
    void Signal_PortOut##Name::reset()                                                                                 \
    {                                                                                                                  \
        deliverDefault<Traits>(getOwner(), getSignal());                                                               \
    }                                                                                                                  \
    void Signal_PortOut##Name::toSignalData(quint64 value, Signal_Data& data)                                         \
    {                                                                                                                  \
        fromUnsigned<Traits>(value, data);                                                                             \
    }                                                                                                                  \
    void Signal_PortOut##Name::toSignalData(qint64 value, Signal_Data& data)                                          \
    {                                                                                                                  \
        fromSigned<Traits>(value, data);                                                                               \
    }                                                                                                                  \
    void Signal_PortOut##Name::toSignalData(bool value, Signal_Data& data)                                            \
    {                                                                                                                  \
        fromBool<Traits>(value, data);                                                                                 \
    }                                                                                                                  \
    void Signal_PortOut##Name::toSignalData(float value, Signal_Data& data)                                           \
    {                                                                                                                  \
        fromFloat<Traits>(value, data);                                                                                \
    }                                                                                                                  \
    void Signal_PortOut##Name::toSignalData(QString text, Signal_Data& data)                                          \
    {                                                                                                                  \
        storeText<Traits>(data, text);                                                                                 \
    }                                                                                                                  \
    void Signal_PortOut##Name::echo(Signal_Data& data)                                                                 \
    {                                                                                                                  \
        echoTo<Traits>(getOwner(), data);                                                                              \
    }

// The first argument is only pasted into the class names, the second is the traits type that does
// the work. Bit, Bitfield and Register use the traits of Uint64, so the four pairs convert alike
// and take no account of a signal's own bit count. A new numeric type needs a line here and a
// matching pair of classes in the header.
KAVRIO_NUMERIC_PORT_PAIR(Bit, Unsigned64)
KAVRIO_NUMERIC_PORT_PAIR(Bitfield, Unsigned64)
KAVRIO_NUMERIC_PORT_PAIR(Register, Unsigned64)
KAVRIO_NUMERIC_PORT_PAIR(Uint64, Unsigned64)
KAVRIO_NUMERIC_PORT_PAIR(Uint32, Uint32)
KAVRIO_NUMERIC_PORT_PAIR(Uint16, Uint16)
KAVRIO_NUMERIC_PORT_PAIR(Uint8, Uint8)
KAVRIO_NUMERIC_PORT_PAIR(Sint64, Sint64)
KAVRIO_NUMERIC_PORT_PAIR(Sint32, Sint32)
KAVRIO_NUMERIC_PORT_PAIR(Sint16, Sint16)
KAVRIO_NUMERIC_PORT_PAIR(Sint8, Sint8)
KAVRIO_NUMERIC_PORT_PAIR(Float, Float32)

#undef KAVRIO_NUMERIC_PORT_PAIR

// --- Char ------------------------------------------------------------------------------

Signal_PortInChar::Signal_PortInChar(Signal_PortOwner* owner)
    : Signal_PortIn(owner)
{
}

// Unlike the numeric ports, this one does not look up the signal's default value; the owner gets
// the receiveDefault overload without a value.
void Signal_PortInChar::reset()
{
    Signal_PortIn::reset();
    getOwner()->receiveDefault();
}

// There is no test for scalars: whatever the record's kind, its bytes() go to the byte-array
// receiver, which has no parameter for the direct flag.
void Signal_PortInChar::dispatchToOwner(Signal_Data& data, bool)
{
    getOwner()->receiveValue(this, data.bytes());
}

Signal_PortOutChar::Signal_PortOutChar(Signal_PortOwner* owner)
    : Signal_PortOut(owner)
{
}

void Signal_PortOutChar::reset()
{
    getOwner()->receiveDefault();
}

// Marks the record as a byte array, so a numeric input port that reads it also takes its
// byte-array path in dispatch.
void Signal_PortOutChar::toSignalData(QString text, Signal_Data& data)
{
    data.setKind(Signal_Data::Kind_byteArray);
    // The length counts bytes, not characters: "é" is stored as the two bytes C3 A9.
    data.setBytes(text.toUtf8());
}

void Signal_PortOutChar::echo(Signal_Data&) {}

// As with the numeric echo, the null port marks a value that came through no input port.
void Signal_PortOutChar::echo(QByteArray& bytes)
{
    if (getOwner()->isEcho())
        getOwner()->receiveValue(nullptr, bytes);
}

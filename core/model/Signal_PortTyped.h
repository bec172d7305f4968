/*
 * Declares an input and an output port class for each signal type, all with the same shape, so
 * that a signal can create the fitting pair and its owner can use them through the base classes.
 * Records enter through dispatchToOwner and leave through the toSignalData overload matching the
 * owner's value; reset sends the owner a default instead. The numeric classes differ only in the
 * traits their bodies are built with, so a change to one signature has to be made in all of them
 * and in the macro that defines them.
 */
#ifndef SIGNAL_PORTTYPED_H
#define SIGNAL_PORTTYPED_H

#include "Signal_PortIn.h"
#include "Signal_PortOut.h"
#include "qvkavrio_export.h"

// The typed port pairs, one per signal type: the only place where a record's
// stored value meets an owner's native value. An input port converts a record
// for one of the owner's receivers (byte-array records always go to the
// byte-array receiver); an output port converts the owner's value into a
// record. Unsigned types zero-extend what they read and call the quint64
// receivers, signed types sign-extend and call the qint64 receivers, Float
// reads an IEEE single from the low 4 bytes. The char pair carries texts as
// UTF-8 bytes.

class QVKAVRIO_EXPORT Signal_PortInBit : public Signal_PortIn
{
public:
    // The other methods call through the owner without a null check, so it must be valid whenever
    // the port is reset or receives a record.
    explicit Signal_PortInBit(Signal_PortOwner* owner);
    // Runs the base class reset first, then passes the signal's default to the owner's
    // receiveDefault, or 0 when no signal is connected.
    void reset() override;
    // The direct flag reaches the owner with scalar records only.
    void dispatchToOwner(Signal_Data& data, bool direct) override;
};

class QVKAVRIO_EXPORT Signal_PortOutBit : public Signal_PortOut
{
public:
    explicit Signal_PortOutBit(Signal_PortOwner* owner);
    // Sends the owner the same default as the input port would, without calling a base reset and
    // without asking isEcho.
    void reset() override;
    // The value is not reduced to one bit here: 2 is handed on as 2. The bool overload is the one
    // that yields just 0 or 1.
    void toSignalData(quint64 value, Signal_Data& data) override;
    // Hands on the two's complement bits, so -1 is treated like the quint64 value
    // 18446744073709551615.
    void toSignalData(qint64 value, Signal_Data& data) override;
    void toSignalData(bool value, Signal_Data& data) override;
    // Goes through the fromFloat of the traits, not through the float's bit pattern.
    void toSignalData(float value, Signal_Data& data) override;
    void toSignalData(QString text, Signal_Data& data) override;
    // Does nothing unless the owner's isEcho is true. This override would hide the base class's
    // byte-array echo, which the using declaration below keeps callable.
    void echo(Signal_Data& data) override;
    using Signal_PortOut::echo;
};

// Converts just as the Bit port does; no shift or mask for a field's position is applied here.
class QVKAVRIO_EXPORT Signal_PortInBitfield : public Signal_PortIn
{
public:
    explicit Signal_PortInBitfield(Signal_PortOwner* owner);
    void reset() override;
    void dispatchToOwner(Signal_Data& data, bool direct) override;
};

// Stores values the way the Bit output port does, so fitting a value to the field's size is not
// done at this point.
class QVKAVRIO_EXPORT Signal_PortOutBitfield : public Signal_PortOut
{
public:
    explicit Signal_PortOutBitfield(Signal_PortOwner* owner);
    void reset() override;
    void toSignalData(quint64 value, Signal_Data& data) override;
    void toSignalData(qint64 value, Signal_Data& data) override;
    void toSignalData(bool value, Signal_Data& data) override;
    void toSignalData(float value, Signal_Data& data) override;
    void toSignalData(QString text, Signal_Data& data) override;
    void echo(Signal_Data& data) override;
    using Signal_PortOut::echo;
};

// A register held as a scalar arrives as one quint64; one held as a byte array arrives as its
// bytes.
class QVKAVRIO_EXPORT Signal_PortInRegister : public Signal_PortIn
{
public:
    explicit Signal_PortInRegister(Signal_PortOwner* owner);
    void reset() override;
    void dispatchToOwner(Signal_Data& data, bool direct) override;
};

// Numbers and texts are written as a scalar of the Unsigned64 traits, whatever the size of the
// register.
class QVKAVRIO_EXPORT Signal_PortOutRegister : public Signal_PortOut
{
public:
    explicit Signal_PortOutRegister(Signal_PortOwner* owner);
    void reset() override;
    void toSignalData(quint64 value, Signal_Data& data) override;
    void toSignalData(qint64 value, Signal_Data& data) override;
    void toSignalData(bool value, Signal_Data& data) override;
    void toSignalData(float value, Signal_Data& data) override;
    void toSignalData(QString text, Signal_Data& data) override;
    void echo(Signal_Data& data) override;
    using Signal_PortOut::echo;
};

// Shares its conversion with the Bit, Bitfield and Register inputs, so a change to the Unsigned64
// traits affects all four.
class QVKAVRIO_EXPORT Signal_PortInUint64 : public Signal_PortIn
{
public:
    explicit Signal_PortInUint64(Signal_PortOwner* owner);
    void reset() override;
    void dispatchToOwner(Signal_Data& data, bool direct) override;
};

// A negative qint64 is accepted and reads back as a large number, -1 as 18446744073709551615.
class QVKAVRIO_EXPORT Signal_PortOutUint64 : public Signal_PortOut
{
public:
    explicit Signal_PortOutUint64(Signal_PortOwner* owner);
    void reset() override;
    void toSignalData(quint64 value, Signal_Data& data) override;
    void toSignalData(qint64 value, Signal_Data& data) override;
    void toSignalData(bool value, Signal_Data& data) override;
    void toSignalData(float value, Signal_Data& data) override;
    void toSignalData(QString text, Signal_Data& data) override;
    void echo(Signal_Data& data) override;
    using Signal_PortOut::echo;
};

// Raw 0xFFFFFFFF is delivered as 4294967295, where the Sint32 port would deliver -1.
class QVKAVRIO_EXPORT Signal_PortInUint32 : public Signal_PortIn
{
public:
    explicit Signal_PortInUint32(Signal_PortOwner* owner);
    void reset() override;
    void dispatchToOwner(Signal_Data& data, bool direct) override;
};

// The qint64 overload makes no check for negative values; the low 32 bits of -1 are 0xFFFFFFFF,
// which is 4294967295.
class QVKAVRIO_EXPORT Signal_PortOutUint32 : public Signal_PortOut
{
public:
    explicit Signal_PortOutUint32(Signal_PortOwner* owner);
    void reset() override;
    void toSignalData(quint64 value, Signal_Data& data) override;
    void toSignalData(qint64 value, Signal_Data& data) override;
    void toSignalData(bool value, Signal_Data& data) override;
    void toSignalData(float value, Signal_Data& data) override;
    void toSignalData(QString text, Signal_Data& data) override;
    void echo(Signal_Data& data) override;
    using Signal_PortOut::echo;
};

// Bits above the low 16 are dropped on reading: raw 0x12345 is delivered as 0x2345, which is 9029.
class QVKAVRIO_EXPORT Signal_PortInUint16 : public Signal_PortIn
{
public:
    explicit Signal_PortInUint16(Signal_PortOwner* owner);
    void reset() override;
    void dispatchToOwner(Signal_Data& data, bool direct) override;
};

// An echo delivers the stored value, read back with the same 16-bit rule as the input port.
class QVKAVRIO_EXPORT Signal_PortOutUint16 : public Signal_PortOut
{
public:
    explicit Signal_PortOutUint16(Signal_PortOwner* owner);
    void reset() override;
    void toSignalData(quint64 value, Signal_Data& data) override;
    void toSignalData(qint64 value, Signal_Data& data) override;
    void toSignalData(bool value, Signal_Data& data) override;
    void toSignalData(float value, Signal_Data& data) override;
    void toSignalData(QString text, Signal_Data& data) override;
    void echo(Signal_Data& data) override;
    using Signal_PortOut::echo;
};

// Only the low byte counts, so raw 0x1FF is delivered as 255.
class QVKAVRIO_EXPORT Signal_PortInUint8 : public Signal_PortIn
{
public:
    explicit Signal_PortInUint8(Signal_PortOwner* owner);
    void reset() override;
    void dispatchToOwner(Signal_Data& data, bool direct) override;
};

// Integers are handed to storage without a range check in this port: 300 goes in as 0x12C, whose
// low byte is 44.
class QVKAVRIO_EXPORT Signal_PortOutUint8 : public Signal_PortOut
{
public:
    explicit Signal_PortOutUint8(Signal_PortOwner* owner);
    void reset() override;
    void toSignalData(quint64 value, Signal_Data& data) override;
    void toSignalData(qint64 value, Signal_Data& data) override;
    void toSignalData(bool value, Signal_Data& data) override;
    void toSignalData(float value, Signal_Data& data) override;
    void toSignalData(QString text, Signal_Data& data) override;
    void echo(Signal_Data& data) override;
    using Signal_PortOut::echo;
};

// At full width the sign extension changes nothing; raw 0xFFFFFFFFFFFFFFFF is simply -1.
class QVKAVRIO_EXPORT Signal_PortInSint64 : public Signal_PortIn
{
public:
    explicit Signal_PortInSint64(Signal_PortOwner* owner);
    void reset() override;
    void dispatchToOwner(Signal_Data& data, bool direct) override;
};

// A quint64 above 9223372036854775807 keeps its bits and therefore reads back as a negative
// number.
class QVKAVRIO_EXPORT Signal_PortOutSint64 : public Signal_PortOut
{
public:
    explicit Signal_PortOutSint64(Signal_PortOwner* owner);
    void reset() override;
    void toSignalData(quint64 value, Signal_Data& data) override;
    void toSignalData(qint64 value, Signal_Data& data) override;
    void toSignalData(bool value, Signal_Data& data) override;
    void toSignalData(float value, Signal_Data& data) override;
    void toSignalData(QString text, Signal_Data& data) override;
    void echo(Signal_Data& data) override;
    using Signal_PortOut::echo;
};

// Bit 31 is the sign: raw 0x80000000 is delivered as -2147483648, with the upper half of the
// qint64 filled with ones.
class QVKAVRIO_EXPORT Signal_PortInSint32 : public Signal_PortIn
{
public:
    explicit Signal_PortInSint32(Signal_PortOwner* owner);
    void reset() override;
    void dispatchToOwner(Signal_Data& data, bool direct) override;
};

// The quint64 and qint64 overloads hand on the same bits for the same pattern; the sign appears
// only when the record is read.
class QVKAVRIO_EXPORT Signal_PortOutSint32 : public Signal_PortOut
{
public:
    explicit Signal_PortOutSint32(Signal_PortOwner* owner);
    void reset() override;
    void toSignalData(quint64 value, Signal_Data& data) override;
    void toSignalData(qint64 value, Signal_Data& data) override;
    void toSignalData(bool value, Signal_Data& data) override;
    void toSignalData(float value, Signal_Data& data) override;
    void toSignalData(QString text, Signal_Data& data) override;
    void echo(Signal_Data& data) override;
    using Signal_PortOut::echo;
};

// Raw 0x7FFF is delivered as 32767 and raw 0xFFFE as -2.
class QVKAVRIO_EXPORT Signal_PortInSint16 : public Signal_PortIn
{
public:
    explicit Signal_PortInSint16(Signal_PortOwner* owner);
    void reset() override;
    void dispatchToOwner(Signal_Data& data, bool direct) override;
};

// 40000 has the bits 0x9C40, which a signed 16-bit reader takes as -25536.
class QVKAVRIO_EXPORT Signal_PortOutSint16 : public Signal_PortOut
{
public:
    explicit Signal_PortOutSint16(Signal_PortOwner* owner);
    void reset() override;
    void toSignalData(quint64 value, Signal_Data& data) override;
    void toSignalData(qint64 value, Signal_Data& data) override;
    void toSignalData(bool value, Signal_Data& data) override;
    void toSignalData(float value, Signal_Data& data) override;
    void toSignalData(QString text, Signal_Data& data) override;
    void echo(Signal_Data& data) override;
    using Signal_PortOut::echo;
};

// Raw 0x7F is delivered as 127 and raw 0x80 as -128.
class QVKAVRIO_EXPORT Signal_PortInSint8 : public Signal_PortIn
{
public:
    explicit Signal_PortInSint8(Signal_PortOwner* owner);
    void reset() override;
    void dispatchToOwner(Signal_Data& data, bool direct) override;
};

// 200 has the bits 0xC8, which a signed 8-bit reader takes as -56.
class QVKAVRIO_EXPORT Signal_PortOutSint8 : public Signal_PortOut
{
public:
    explicit Signal_PortOutSint8(Signal_PortOwner* owner);
    void reset() override;
    void toSignalData(quint64 value, Signal_Data& data) override;
    void toSignalData(qint64 value, Signal_Data& data) override;
    void toSignalData(bool value, Signal_Data& data) override;
    void toSignalData(float value, Signal_Data& data) override;
    void toSignalData(QString text, Signal_Data& data) override;
    void echo(Signal_Data& data) override;
    using Signal_PortOut::echo;
};

class QVKAVRIO_EXPORT Signal_PortInFloat : public Signal_PortIn
{
public:
    explicit Signal_PortInFloat(Signal_PortOwner* owner);
    // The signal's default is read as a bit pattern, not as a number: 0x3F800000 gives 1.0, while
    // a plain 1 gives a value close to zero.
    void reset() override;
    void dispatchToOwner(Signal_Data& data, bool direct) override;
};

class QVKAVRIO_EXPORT Signal_PortOutFloat : public Signal_PortOut
{
public:
    explicit Signal_PortOutFloat(Signal_PortOwner* owner);
    void reset() override;
    // Converts by value, unlike the integer ports, which keep the bits; integers beyond 24
    // significant bits may be rounded.
    void toSignalData(quint64 value, Signal_Data& data) override;
    void toSignalData(qint64 value, Signal_Data& data) override;
    void toSignalData(bool value, Signal_Data& data) override;
    // The one numeric overload here that stores its argument unchanged, as the float's own bits.
    void toSignalData(float value, Signal_Data& data) override;
    void toSignalData(QString text, Signal_Data& data) override;
    void echo(Signal_Data& data) override;
    using Signal_PortOut::echo;
};

// Texts as byte arrays: the input port hands every record's bytes to the
// owner, the output port writes a text's UTF-8 bytes and ignores numbers.
class QVKAVRIO_EXPORT Signal_PortInChar : public Signal_PortIn
{
public:
    explicit Signal_PortInChar(Signal_PortOwner* owner);
    // Calls the receiveDefault overload without a value, whether or not a signal is connected.
    void reset() override;
    void dispatchToOwner(Signal_Data& data, bool direct) override;
};

class QVKAVRIO_EXPORT Signal_PortOutChar : public Signal_PortOut
{
public:
    explicit Signal_PortOutChar(Signal_PortOwner* owner);
    void reset() override;
    using Signal_PortOut::toSignalData;
    // Overriding the text overload alone would hide the base class's numeric ones; the using
    // declaration above keeps them callable on this type.
    void toSignalData(QString text, Signal_Data& data) override;
    // Only byte-array writes are echoed to a char writer.
    void echo(Signal_Data& data) override;
    // Passes the written bytes to the owner's receiver with a null port, provided its isEcho is
    // true.
    void echo(QByteArray& bytes) override;
};

#endif // SIGNAL_PORTTYPED_H

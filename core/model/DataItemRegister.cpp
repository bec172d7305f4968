/*
 * Gives a register its ports, its value as an unsigned 64-bit number, and limits worked out from
 * its size rather than stored. Current and default values pass through the Unsigned64 helper
 * whatever the size is, and access is gathered anew from the bit fields on each call.
 */
#include "DataItemRegister.h"

#include "SignalValue.h"
#include "Signal_PortTyped.h"

using SignalValue::Unsigned64;

const QString DataItemRegister::TYPE_NAME = QStringLiteral("register");

DataItemRegister::DataItemRegister()
    : DataItem(TYPE_NAME, TypeId_register, 0, true)
{
    SignalValue::setPropertyRows(*this, false, true, true, true, false, false, true);
    SignalValue::setDataSizeValidator(*this);
    dataSizeExported = true;
    acceptedChildTypes << QStringLiteral("bitfield");
}

DataItemRegister::~DataItemRegister() = default;

int DataItemRegister::getAccess()
{
    if (childSignals.isEmpty())
        return access;
    // Starts from 0, so the register's own access plays no part once it has fields: fields with 1
    // and 2 give 3. qAsConst keeps the loop from detaching the shared list.
    int combined = 0;
    for (DataItem* field : qAsConst(childSignals))
        combined |= field->getAccess();
    return combined;
}

void DataItemRegister::setDataSize(unsigned int bits)
{
    // A rejected size leaves the old one in place: after 12, a call with 65 still leaves 12. Zero
    // is accepted.
    if (bits <= 64)
        dataSize = bits;
}

Signal_PortIn* DataItemRegister::createInputPort(Signal_PortOwner* owner)
{
    return new Signal_PortInRegister(owner);
}

Signal_PortOut* DataItemRegister::createOutputPort(Signal_PortOwner* owner)
{
    return new Signal_PortOutRegister(owner);
}

unsigned int DataItemRegister::valueByteSize()
{
    // Fixed by the helper type, so a 12-bit register reports the same byte size as a 64-bit one.
    return Unsigned64::width;
}

QVariant DataItemRegister::getValue()
{
    return Unsigned64::variant(currentValue.value());
}

void DataItemRegister::setMinimum(QString) {}

QVariant DataItemRegister::getMinimum()
{
    return QVariant(0);
}

void DataItemRegister::setMaximum(QString) {}

QVariant DataItemRegister::getMaximum()
{
    // A size of 12 gives 4095. The cast makes the variant unsigned, so 64 set bits do not read as
    // -1.
    return QVariant(qulonglong(mask(dataSize)));
}

void DataItemRegister::setDefault(QString text)
{
    SignalValue::storeText<Unsigned64>(defaultValue, text);
}

QVariant DataItemRegister::getDefault()
{
    return Unsigned64::variant(defaultValue.value());
}

QVariant DataItemRegister::getDisplayValue()
{
    return SignalValue::displayValue<Unsigned64>(*this, false);
}

DataItemRegister* DataItemRegister::createInstance()
{
    return new DataItemRegister;
}

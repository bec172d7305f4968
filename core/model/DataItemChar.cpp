#include "DataItemChar.h"

#include "SignalValue.h"
#include "Signal_PortTyped.h"

const QString DataItemChar::TYPE_NAME = QStringLiteral("char");

DataItemChar::DataItemChar()
    : DataItem(TYPE_NAME, TypeId_char, 8, false)
{
    SignalValue::setPropertyRows(*this, false, false, true, false, false, false, false);
}

DataItemChar::~DataItemChar() = default;

Signal_PortIn* DataItemChar::createInputPort(Signal_PortOwner* owner)
{
    return new Signal_PortInChar(owner);
}

Signal_PortOut* DataItemChar::createOutputPort(Signal_PortOwner* owner)
{
    return new Signal_PortOutChar(owner);
}

unsigned int DataItemChar::valueByteSize()
{
    return 1;
}

QVariant DataItemChar::getValue()
{
    return QVariant(int(quint8(currentValue.value())));
}

void DataItemChar::setMinimum(QString) {}

QVariant DataItemChar::getMinimum()
{
    return QVariant();
}

void DataItemChar::setMaximum(QString) {}

QVariant DataItemChar::getMaximum()
{
    return QVariant();
}

void DataItemChar::setDefault(QString) {}

QVariant DataItemChar::getDefault()
{
    return QVariant();
}

QVariant DataItemChar::getDisplayValue()
{
    return QVariant(modelValue.toChar());
}

DataItemChar* DataItemChar::createInstance()
{
    return new DataItemChar;
}

#include "DataItemGroup.h"

#include "SignalValue.h"

const QString DataItemGroup::TYPE_NAME = QStringLiteral("group");

DataItemGroup::DataItemGroup()
    : DataItem(TYPE_NAME, TypeId_group, 0, true)
{
    hasValue = false;
    SignalValue::setPropertyRows(*this, false, false, true, false, false, false, false);
    acceptedChildTypes = SignalValue::containerChildTypes();
}

DataItemGroup::~DataItemGroup() = default;

quint64 DataItemGroup::address()
{
    return parentSignal ? offset + parentSignal->address() : offset;
}

quint64 DataItemGroup::lastAddress()
{
    return lastAddressOfChildren(childSignals);
}

Signal_PortIn* DataItemGroup::createInputPort(Signal_PortOwner*)
{
    return nullptr;
}

Signal_PortOut* DataItemGroup::createOutputPort(Signal_PortOwner*)
{
    return nullptr;
}

unsigned int DataItemGroup::valueByteSize()
{
    return 0;
}

QVariant DataItemGroup::getValue()
{
    return QVariant(0);
}

void DataItemGroup::setMinimum(QString) {}

QVariant DataItemGroup::getMinimum()
{
    return QVariant();
}

void DataItemGroup::setMaximum(QString) {}

QVariant DataItemGroup::getMaximum()
{
    return QVariant();
}

void DataItemGroup::setDefault(QString) {}

QVariant DataItemGroup::getDefault()
{
    return QVariant();
}

QVariant DataItemGroup::getDisplayValue()
{
    return QVariant();
}

DataItem* DataItemGroup::findByAddress(unsigned int address)
{
    return findByAddressIn(childSignals, address);
}

DataItemGroup* DataItemGroup::createInstance()
{
    return new DataItemGroup;
}

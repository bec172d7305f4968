#include "DataItemContainer.h"

#include "SignalValue.h"

DataItemContainer::DataItemContainer(const QString& typeName, TypeId typeId)
    : DataItem(typeName, typeId, 0, true)
{
    hasValue = false;
    SignalValue::setPropertyRows(*this, false, false, true, false, false, false, false);
    acceptedChildTypes = SignalValue::containerChildTypes();
}

DataItemContainer::~DataItemContainer() = default;

quint64 DataItemContainer::lastAddress()
{
    return lastAddressOfChildren(childSignals);
}

Signal_PortIn* DataItemContainer::createInputPort(Signal_PortOwner*)
{
    return nullptr;
}

Signal_PortOut* DataItemContainer::createOutputPort(Signal_PortOwner*)
{
    return nullptr;
}

unsigned int DataItemContainer::valueByteSize()
{
    return 0;
}

QVariant DataItemContainer::getValue()
{
    return QVariant(0);
}

void DataItemContainer::setMinimum(QString) {}

QVariant DataItemContainer::getMinimum()
{
    return QVariant();
}

void DataItemContainer::setMaximum(QString) {}

QVariant DataItemContainer::getMaximum()
{
    return QVariant();
}

void DataItemContainer::setDefault(QString) {}

QVariant DataItemContainer::getDefault()
{
    return QVariant();
}

QVariant DataItemContainer::getDisplayValue()
{
    return QVariant();
}

DataItem* DataItemContainer::findByAddress(unsigned int address)
{
    return findByAddressIn(childSignals, address);
}

#include "DataItemGroup.h"

const QString DataItemGroup::TYPE_NAME = QStringLiteral("group");

DataItemGroup::DataItemGroup()
    : DataItemContainer(TYPE_NAME, TypeId_group)
{
}

DataItemGroup::~DataItemGroup() = default;

quint64 DataItemGroup::address()
{
    return parentSignal ? offset + parentSignal->address() : offset;
}

DataItemGroup* DataItemGroup::createInstance()
{
    return new DataItemGroup;
}

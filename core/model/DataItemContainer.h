#ifndef DATAITEMCONTAINER_H
#define DATAITEMCONTAINER_H

#include "DataItem.h"
#include "qvkavrio_export.h"

// What groups and devices share: a folder of signals without a value of its
// own, to which no owner connects. They differ only in their address.
class QVKAVRIO_EXPORT DataItemContainer : public DataItem
{
    Q_OBJECT

public:
    ~DataItemContainer() override;

    // The last address of the child with the greatest offset.
    quint64 lastAddress() override;
    // Null: no owner connects to a container.
    Signal_PortIn* createInputPort(Signal_PortOwner* owner) override;
    Signal_PortOut* createOutputPort(Signal_PortOwner* owner) override;
    unsigned int valueByteSize() override;
    QVariant getValue() override;
    void setMinimum(QString text) override;
    QVariant getMinimum() override;
    void setMaximum(QString text) override;
    QVariant getMaximum() override;
    void setDefault(QString text) override;
    QVariant getDefault() override;
    QVariant getDisplayValue() override;
    DataItem* findByAddress(unsigned int address) override;

protected:
    DataItemContainer(const QString& typeName, TypeId typeId);
};

#endif // DATAITEMCONTAINER_H

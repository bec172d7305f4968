#ifndef DATAITEMGROUP_H
#define DATAITEMGROUP_H

#include "DataItem.h"
#include "qvkavrio_export.h"

// A folder of signals. Its address is relative to its parent signal, so a
// group moves its children with it.
// It has no value, and owners cannot connect to it.
class QVKAVRIO_EXPORT DataItemGroup : public DataItem
{
    Q_OBJECT

public:
    static const QString TYPE_NAME;

    DataItemGroup();
    ~DataItemGroup() override;

    // The offset plus the parent signal's address.
    quint64 address() override;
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
    DataItemGroup* createInstance() override;
};

#endif // DATAITEMGROUP_H

#ifndef DATAITEMDEVICE_H
#define DATAITEMDEVICE_H

#include "DataItem.h"
#include "qvkavrio_export.h"

// A target device: a folder of signals whose offset is an absolute address,
// wherever the device sits in the tree.
// It has no value, and owners cannot connect to it.
class QVKAVRIO_EXPORT DataItemDevice : public DataItem
{
    Q_OBJECT

public:
    static const QString TYPE_NAME;

    DataItemDevice();
    ~DataItemDevice() override;

    // The offset alone: a device's address is absolute.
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
    DataItemDevice* createInstance() override;
};

#endif // DATAITEMDEVICE_H

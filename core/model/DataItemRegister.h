#ifndef DATAITEMREGISTER_H
#define DATAITEMREGISTER_H

#include "DataItem.h"
#include "qvkavrio_export.h"

// A target register of up to 64 bits made of bit fields (its only children).
// The output ports keep the register and its fields in step; the register
// itself only combines its fields' access.
class QVKAVRIO_EXPORT DataItemRegister : public DataItem
{
    Q_OBJECT

public:
    static const QString TYPE_NAME;

    DataItemRegister();
    ~DataItemRegister() override;

    // Its own access without fields, else the OR of the fields' access.
    int getAccess() override;
    // Sizes above 64 bits are ignored.
    void setDataSize(unsigned int bits) override;
    Signal_PortIn* createInputPort(Signal_PortOwner* owner) override;
    Signal_PortOut* createOutputPort(Signal_PortOwner* owner) override;
    unsigned int valueByteSize() override;
    QVariant getValue() override;
    // Minimum and maximum follow from the size: 0 and all bits of the size
    // set (0 for a register without a size).
    void setMinimum(QString text) override;
    QVariant getMinimum() override;
    void setMaximum(QString text) override;
    QVariant getMaximum() override;
    void setDefault(QString text) override;
    QVariant getDefault() override;
    QVariant getDisplayValue() override;
    DataItemRegister* createInstance() override;
};

#endif // DATAITEMREGISTER_H

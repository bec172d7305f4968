#ifndef DATAITEMBIT_H
#define DATAITEMBIT_H

#include "DataItem.h"
#include "qvkavrio_export.h"

// One bit, or a small group of bits, kept as an unsigned 64-bit value; its size comes
// from the project file.
class QVKAVRIO_EXPORT DataItemBit : public DataItem
{
    Q_OBJECT

public:
    static const QString TYPE_NAME;

    DataItemBit();
    ~DataItemBit() override;

    void setDataSize(unsigned int bits) override;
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
    DataItemBit* createInstance() override;
};

#endif // DATAITEMBIT_H

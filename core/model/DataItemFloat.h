#ifndef DATAITEMFLOAT_H
#define DATAITEMFLOAT_H

#include "DataItem.h"
#include "qvkavrio_export.h"

// An IEEE single-precision value.
class QVKAVRIO_EXPORT DataItemFloat : public DataItem
{
    Q_OBJECT

public:
    static const QString TYPE_NAME;

    DataItemFloat();
    ~DataItemFloat() override;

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
    DataItemFloat* createInstance() override;
};

#endif // DATAITEMFLOAT_H

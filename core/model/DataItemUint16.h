/*
 * Declares the 16-bit unsigned signal, which overrides the base class's conversions and port
 * creation but stores nothing itself.
 */
#ifndef DATAITEMUINT16_H
#define DATAITEMUINT16_H

#include "DataItem.h"
#include "qvkavrio_export.h"

// An unsigned 16-bit value, shown through its enumeration or in hex on request.
class QVKAVRIO_EXPORT DataItemUint16 : public DataItem
{
    Q_OBJECT

public:
    static const QString TYPE_NAME;

    // Sets the enumeration columns as well as the size, so these need no later call.
    DataItemUint16();
    ~DataItemUint16() override;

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
    // Works from the whole item, whereas getValue converts just the current value; use getValue
    // where a number is needed.
    QVariant getDisplayValue() override;
    DataItemUint16* createInstance() override;
};

#endif // DATAITEMUINT16_H

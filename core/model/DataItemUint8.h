/*
 * Declares the 8-bit unsigned signal, whose type, size and range are settled at construction
 * rather than by its users.
 */
#ifndef DATAITEMUINT8_H
#define DATAITEMUINT8_H

#include "DataItem.h"
#include "qvkavrio_export.h"

// An unsigned 8-bit value, shown through its enumeration or in hex on request.
class QVKAVRIO_EXPORT DataItemUint8 : public DataItem
{
    Q_OBJECT

public:
    static const QString TYPE_NAME;

    DataItemUint8();
    ~DataItemUint8() override;

    // Makes a new port on each call, so calling it twice for one owner gives two separate ports.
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
    // Overrides the base class's factory method, so code holding just a base pointer still gets an
    // item of this class.
    DataItemUint8* createInstance() override;
};

#endif // DATAITEMUINT8_H

/*
 * Declares the smallest signed signal, with the conversions left to the source file so that users
 * of the class need no helper header.
 */
#ifndef DATAITEMSINT8_H
#define DATAITEMSINT8_H

#include "DataItem.h"
#include "qvkavrio_export.h"

// A signed 8-bit value.
class QVKAVRIO_EXPORT DataItemSint8 : public DataItem
{
    Q_OBJECT

public:
    static const QString TYPE_NAME;

    // Builds an item that is complete in type and size, which lets createInstance work without
    // arguments.
    DataItemSint8();
    ~DataItemSint8() override;

    Signal_PortIn* createInputPort(Signal_PortOwner* owner) override;
    Signal_PortOut* createOutputPort(Signal_PortOwner* owner) override;
    unsigned int valueByteSize() override;
    // Reads the current value; the class declares no setter for it beside those for limits and
    // default.
    QVariant getValue() override;
    void setMinimum(QString text) override;
    QVariant getMinimum() override;
    void setMaximum(QString text) override;
    QVariant getMaximum() override;
    void setDefault(QString text) override;
    QVariant getDefault() override;
    QVariant getDisplayValue() override;
    DataItemSint8* createInstance() override;
};

#endif // DATAITEMSINT8_H

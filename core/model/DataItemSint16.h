/*
 * Declares the 16-bit signed signal, whose limits and default arrive as text and are handed back
 * as variants.
 */
#ifndef DATAITEMSINT16_H
#define DATAITEMSINT16_H

#include "DataItem.h"
#include "qvkavrio_export.h"

// A signed 16-bit value.
class QVKAVRIO_EXPORT DataItemSint16 : public DataItem
{
    Q_OBJECT

public:
    static const QString TYPE_NAME;

    // Passes a fixed size of 16 bits to the base class, so a new item needs no size from its
    // creator.
    DataItemSint16();
    ~DataItemSint16() override;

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
    // The narrower return type spares callers that know the class a cast, while calls through the
    // base class still work.
    DataItemSint16* createInstance() override;
};

#endif // DATAITEMSINT16_H

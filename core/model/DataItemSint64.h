/*
 * Declares the 64-bit signed signal, which adds no data of its own and keeps its values in the
 * base class.
 */
#ifndef DATAITEMSINT64_H
#define DATAITEMSINT64_H

#include "DataItem.h"
#include "qvkavrio_export.h"

// A signed 64-bit value.
class QVKAVRIO_EXPORT DataItemSint64 : public DataItem
{
    Q_OBJECT

public:
    // Handed to the base class by the constructor, so no instance may be built before this static
    // string has been initialised.
    static const QString TYPE_NAME;

    DataItemSint64();
    ~DataItemSint64() override;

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
    // Returns a newly allocated item that this one keeps no pointer to.
    DataItemSint64* createInstance() override;
};

#endif // DATAITEMSINT64_H

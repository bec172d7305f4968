/*
 * Declares the 32-bit unsigned signal, used through the base class's virtual methods like its
 * narrower and wider relatives.
 */
#ifndef DATAITEMUINT32_H
#define DATAITEMUINT32_H

#include "DataItem.h"
#include "qvkavrio_export.h"

// An unsigned 32-bit value, shown through its enumeration or in hex on request.
class QVKAVRIO_EXPORT DataItemUint32 : public DataItem
{
    Q_OBJECT

public:
    // Defined in the source file, so code that runs during static initialisation elsewhere cannot
    // count on it being ready.
    static const QString TYPE_NAME;

    DataItemUint32();
    ~DataItemUint32() override;

    Signal_PortIn* createInputPort(Signal_PortOwner* owner) override;
    Signal_PortOut* createOutputPort(Signal_PortOwner* owner) override;
    unsigned int valueByteSize() override;
    QVariant getValue() override;
    // Takes text, while getMinimum answers with a variant, so the two do not pass the same type
    // back and forth.
    void setMinimum(QString text) override;
    QVariant getMinimum() override;
    void setMaximum(QString text) override;
    QVariant getMaximum() override;
    void setDefault(QString text) override;
    QVariant getDefault() override;
    QVariant getDisplayValue() override;
    DataItemUint32* createInstance() override;
};

#endif // DATAITEMUINT32_H

#ifndef DATAITEMCHAR_H
#define DATAITEMCHAR_H

#include "DataItem.h"
#include "qvkavrio_export.h"

// A text signal: texts travel through it as UTF-8 byte arrays; a scalar
// written into it keeps its low byte. It has no default or limits.
class QVKAVRIO_EXPORT DataItemChar : public DataItem
{
    Q_OBJECT

public:
    static const QString TYPE_NAME;

    DataItemChar();
    ~DataItemChar() override;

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
    // The character the model value converts to, valid or not.
    QVariant getDisplayValue() override;
    DataItemChar* createInstance() override;
};

#endif // DATAITEMCHAR_H

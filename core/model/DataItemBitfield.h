#ifndef DATAITEMBITFIELD_H
#define DATAITEMBITFIELD_H

#include "DataItem.h"
#include "qvkavrio_export.h"

// One field of a register: `offset` is its lowest bit in the register and
// `dataSize` its width. It has no address of its own, and get requests that
// its own producers cannot serve go to its register.
class QVKAVRIO_EXPORT DataItemBitfield : public DataItem
{
    Q_OBJECT

public:
    static const QString TYPE_NAME;

    DataItemBitfield();
    ~DataItemBitfield() override;

    // Sizes above 64 bits are ignored.
    void setDataSize(unsigned int bits) override;
    quint64 address() override;
    quint64 lastAddress() override;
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
    bool hasAutoGet() override;
    bool isAutoGetEnabled() override;
    // Without a producer that serves get requests and without a register,
    // false (the base answers true when nothing serves them).
    bool setAutoGetEnabled(bool enabled) override;
    bool sendGetRequest() override;
    QVariant getDisplayValue() override;
    DataItemBitfield* createInstance() override;

private:
    DataItem* registerParent() const;
};

#endif // DATAITEMBITFIELD_H

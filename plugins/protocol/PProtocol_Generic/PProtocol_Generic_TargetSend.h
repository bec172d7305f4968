#ifndef PPROTOCOL_GENERIC_TARGETSEND_H
#define PPROTOCOL_GENERIC_TARGETSEND_H

#include "PProtocol_Generic_Item.h"

#include <QString>

// A target's child that holds a send template, "send": the line a get
// requests a value with or a set writes one with. The core expands the
// template for each signal when it wires the signals, so a change rewires.
class PProtocol_Generic_TargetSend : public PProtocol_Generic_Item
{
    Q_OBJECT

public:
    explicit PProtocol_Generic_TargetSend(const QString& tag);
    ~PProtocol_Generic_TargetSend() override;

    QVariant setKavrioProperty(QString name, QVariant value) override;
    QVariant getKavrioProperty(QString name) const override;
    // The send template.
    QString getCaptionText() const override;

    const QString& getSend() const { return send; }

protected:
    // The core wires its signals again, unless the item's properties are
    // being imported (the engine wires after the load).
    void rewire();

private:
    QString send;
};

#endif // PPROTOCOL_GENERIC_TARGETSEND_H

#ifndef SIGNAL_PORTOWNERDUMMY_H
#define SIGNAL_PORTOWNERDUMMY_H

#include "Signal_PortOwner.h"
#include "qvkavrio_export.h"

#include <QString>

#include <memory>

// A port owner without a widget, for code that reads or writes a signal on
// its own account (the script executor). It connects through the typed ports
// of the signal's type and holds char ports while unconnected. Values wait
// in its input port until taken (rule "no-auto-update", latest value only);
// its own writes are not echoed back.
class QVKAVRIO_EXPORT Signal_PortOwnerDummy : public Signal_PortOwner
{
public:
    explicit Signal_PortOwnerDummy(QString name);
    // Reports a port that is still connected; the ports then take themselves
    // out of their signals as they go.
    ~Signal_PortOwnerDummy() override;

    // Replace the port by one of the signal's type and connect it; false,
    // with a char port left in place, when the signal makes no port or
    // refuses it, and false when the old connection could not be undone.
    bool connectInput(DataItem* signal) override;
    bool connectOutput(DataItem* signal) override;
    bool disconnectInput(DataItem* signal) override;
    bool disconnectOutput(DataItem* signal) override;
    void reload() override;
    QString name() const override;
    int inputPortBufferDepth() override;
    Signal_PortIn* inPort() override;
    Signal_PortOut* outPort() override;

private:
    std::unique_ptr<Signal_PortIn> inputPort;
    std::unique_ptr<Signal_PortOut> outputPort;
    QString ownerName;
};

#endif // SIGNAL_PORTOWNERDUMMY_H

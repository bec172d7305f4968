#ifndef SIGNAL_PORTOWNER_H
#define SIGNAL_PORTOWNER_H

#include "qvkavrio_export.h"

#include <QByteArray>
#include <QList>
#include <QString>

class DataItem;
class Signal_PortIn;
class Signal_PortOut;

// Mix-in of everything that reads or writes signals through ports: GUI item
// widgets, data-message fields, the protocol engine's stages, script owners.
// It decides how its input ports hand values over (the update rule), whether
// it wants its writes echoed back, and whether it is a signal's only producer.
class QVKAVRIO_EXPORT Signal_PortOwner
{
public:
    // One bit a rule; the texts are the values of the GUI item property
    // "update-method".
    enum UpdateRule : int
    {
        UpdateRule_onNewData = 1,    // "on-new-data": delivered at once
        UpdateRule_allOnNewData = 2, // "all-on-new-data": delivered at once
        UpdateRule_onRequest = 4,    // "on-request": held, drained by the GUI timer
        UpdateRule_noAutoUpdate = 8  // "no-auto-update": held, the owner takes values
    };

    Signal_PortOwner(UpdateRule rule, bool isUniqueProducer);
    Signal_PortOwner(const Signal_PortOwner&) = delete;
    Signal_PortOwner& operator=(const Signal_PortOwner&) = delete;

    // Both clear the list, then add inPort()/outPort() when it is connected.
    virtual void getInPorts(QList<Signal_PortIn*>& list);
    virtual void getOutPorts(QList<Signal_PortOut*>& list);
    virtual ~Signal_PortOwner();

    virtual bool connectInput(DataItem* signal) = 0;
    virtual bool connectOutput(DataItem* signal) = 0;
    virtual bool disconnectInput(DataItem* signal) = 0;
    virtual bool disconnectOutput(DataItem* signal) = 0;
    // Re-applies the owner's settings after its connections changed.
    virtual void reload() = 0;
    virtual QString name() const = 0;
    virtual bool isEcho();
    // How many values an input port of this owner may hold under rules 4
    // and 8; 0 or 1 keeps only the latest.
    virtual int inputPortBufferDepth() = 0;

    // Receivers. `port` is the input port the value came through, or null for
    // an echo; `direct` is false when the value was derived from a write into
    // the signal's register or one of the register's fields.
    virtual void receiveValue(Signal_PortIn* port, quint64 value, bool direct);
    virtual void receiveValue(Signal_PortIn* port, qint64 value, bool direct);
    virtual void receiveValue(Signal_PortIn* port, float value, bool direct);
    virtual void receiveValue(Signal_PortIn* port, QByteArray bytes);
    // The signal's default value after a port reset.
    virtual void receiveDefault(quint64 value);
    virtual void receiveDefault(qint64 value);
    virtual void receiveDefault(float value);
    virtual void receiveDefault();

    // Auto-get (requests to the target to read a signal): only owners that
    // talk to a target serve them.
    virtual bool hasAutoGet(DataItem* signal);
    virtual bool isAutoGetEnabled(DataItem* signal);
    virtual bool setAutoGetEnabled(DataItem* signal, bool enabled);
    virtual bool sendGetRequest(DataItem* signal);

    virtual Signal_PortIn* inPort();
    virtual Signal_PortOut* outPort();

    // Stores the rule and rebuilds the buffers of the connected input ports.
    void setUpdateRule(UpdateRule rule);

    bool echoEnabled = true;
    UpdateRule updateRule;
    // Every output port of this owner registers it as the unique producer of
    // the signal it connects to.
    bool isUniqueProducer;
};

#endif // SIGNAL_PORTOWNER_H

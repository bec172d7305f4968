#ifndef SIGNAL_FIELDPORTOWNER_H
#define SIGNAL_FIELDPORTOWNER_H

#include "Signal_PortOwner.h"
#include "qvkavrio_export.h"

#include <QString>

#include <memory>

class DataItem;
class Signal_PortIn;
class Signal_PortOut;

// The port side of a message field (data-message and mux-demux fields): it
// holds one input and one output port and binds its signal only through the
// one that fits its direction, 0 reading the signal and 1 writing it. A
// change of direction carries a bound signal over to the other port.
class QVKAVRIO_EXPORT Signal_FieldPortOwner : public Signal_PortOwner
{
public:
    // Makers of the unbound ports a field holds while it has no signal and
    // falls back on when a signal gives it none.
    struct IdlePorts
    {
        Signal_PortIn* (*createIn)(Signal_PortOwner* owner);
        Signal_PortOut* (*createOut)(Signal_PortOwner* owner);
    };

    // The deepest input buffer a field's port gets, in values: the editor
    // admits depths up to this, a file may hold anything.
    static constexpr int maximumBufferDepth = 65536;

    ~Signal_FieldPortOwner() override;

    // False when the signal does not fit the direction, gives no port, the
    // port refuses it, or the old connection would not come undone; null
    // only disconnects.
    bool connectInput(DataItem* signal) override;
    bool connectOutput(DataItem* signal) override;
    bool disconnectInput(DataItem* signal) override;
    bool disconnectOutput(DataItem* signal) override;
    Signal_PortIn* inPort() override;
    Signal_PortOut* outPort() override;

    // A bound field takes its signal over to the port of the new direction.
    void setDirection(int direction);
    int getDirection() const { return direction; }
    void disconnectPorts();

    Signal_PortIn* getInputPort() const { return inputPort.get(); }
    Signal_PortOut* getOutputPort() const { return outputPort.get(); }

protected:
    // `className` opens the connection messages, as in
    // "<className>::connectInput(<name>): ERROR can't create connection".
    Signal_FieldPortOwner(UpdateRule rule, const char* className, IdlePorts idlePorts);

    // Writes a connection failure where the field's kind reports errors.
    virtual void reportConnectionError(const QString& text) = 0;
    // Readies a new typed input port before it connects to its signal.
    virtual void prepareInputPort(Signal_PortIn*) {}

    std::unique_ptr<Signal_PortIn> inputPort;
    std::unique_ptr<Signal_PortOut> outputPort;
    int direction = 1;

private:
    void reportFailure(const char* method, const char* reason);

    const char* className;
    IdlePorts idlePorts;
};

#endif // SIGNAL_FIELDPORTOWNER_H

#ifndef PROTOCOLENGINEENCODER_H
#define PROTOCOLENGINEENCODER_H

#include "Signal_PortOwner.h"
#include "qvkavrio_export.h"

#include <QList>

#include <memory>

class ProtocolEngine;
class Signal_PortOut;

// The sending stage of a protocol engine: one input port for every signal
// the protocol core encodes (each bound to a handler of the core, which
// receives the signal's values at once) and the output port that writes the
// encoded bytes into the encoder output signal. Its input ports ignore what
// the decoder writes, so decoded values are never sent back.
class QVKAVRIO_EXPORT ProtocolEngineEncoder : public Signal_PortOwner
{
public:
    explicit ProtocolEngineEncoder(ProtocolEngine* engine);
    // Removes ports left behind (reported, as they should have been removed
    // with the engine's ports) and destroys the output port.
    ~ProtocolEngineEncoder() override;

    // --- Operations behind the core's forwarders ------------------------------
    // The input port connected to the signal, made if missing; null when the
    // signal makes no port or the connection fails.
    Signal_PortIn* addInputPort(DataItem* signal);
    Signal_PortIn* getInputPort(DataItem* signal) const;
    // Replaces the output port by one connected to the signal. On failure
    // the old port stays (can't disconnect) or an unconnected byte-stream
    // port takes its place.
    bool setOutputPort(DataItem* signal);
    // Never null while the encoder lives.
    Signal_PortOut* getOutputPort() const { return outputPort.get(); }
    const QList<Signal_PortIn*>& getInputPorts() const { return inputPorts; }

    // --- Port owner ------------------------------------------------------------------
    void getInPorts(QList<Signal_PortIn*>& list) override;
    void getOutPorts(QList<Signal_PortOut*>& list) override;
    bool connectInput(DataItem* signal) override;
    bool connectOutput(DataItem* signal) override;
    // Removes the signal's input port (null: all, last first), telling the
    // core before each port is destroyed.
    bool disconnectInput(DataItem* signal) override;
    // Disconnects the output port when it is connected to the signal (null:
    // always).
    bool disconnectOutput(DataItem* signal) override;
    void reload() override;
    // "Encoder: " + the protocol name.
    QString name() const override;
    int inputPortBufferDepth() override;
    // Values of encoded signals go to the handler bound to their port;
    // numbers only when written into that very signal.
    void receiveValue(Signal_PortIn* port, quint64 value, bool direct) override;
    void receiveValue(Signal_PortIn* port, qint64 value, bool direct) override;
    void receiveValue(Signal_PortIn* port, float value, bool direct) override;
    void receiveValue(Signal_PortIn* port, QByteArray bytes) override;

private:
    bool removeInputPort(Signal_PortIn* port);

    ProtocolEngine* engine;
    std::unique_ptr<Signal_PortOut> outputPort;
    // Owned; at most one per signal.
    QList<Signal_PortIn*> inputPorts;
};

#endif // PROTOCOLENGINEENCODER_H

#ifndef PROTOCOLENGINEDECODER_H
#define PROTOCOLENGINEDECODER_H

#include "Signal_PortOwner.h"
#include "qvkavrio_export.h"

#include <QList>

#include <memory>

class ProtocolEngine;

// The receiving stage of a protocol engine: the input port on the decoder
// input byte stream, whose bytes go to the protocol core's decode, one output
// port for every signal the core decodes into, and the default output port
// for what the core does not decode into a signal. Its input port ignores
// what the encoder writes, and its output ports do not echo, so decoded
// values never come back to the decoder. It is the producer of the decoded
// signals and answers their get requests through the core.
class QVKAVRIO_EXPORT ProtocolEngineDecoder : public Signal_PortOwner
{
public:
    explicit ProtocolEngineDecoder(ProtocolEngine* engine);
    // Removes ports left behind (reported, as they should have been removed
    // with the engine's ports) and destroys the input and default output.
    ~ProtocolEngineDecoder() override;

    // --- Operations behind the core's forwarders ------------------------------
    // The output port connected to the signal, made if missing; null when the
    // signal makes no port or the connection fails.
    Signal_PortOut* addOutputPort(DataItem* signal);
    Signal_PortOut* getOutputPort(DataItem* signal) const;
    // Replace the input port or the default output port by one connected to
    // the signal. On failure the old port stays (can't disconnect) or an
    // unconnected byte-stream port takes its place.
    bool setInputPort(DataItem* signal);
    bool setDefaultOutputPort(DataItem* signal);
    // Never null while the decoder lives.
    Signal_PortIn* getInputPort() const { return inputPort.get(); }
    Signal_PortOut* getDefaultOutputPort() const { return defaultOutputPort.get(); }
    const QList<Signal_PortOut*>& getOutputPorts() const { return outputPorts; }

    // --- Port owner ------------------------------------------------------------------
    void getInPorts(QList<Signal_PortIn*>& list) override;
    void getOutPorts(QList<Signal_PortOut*>& list) override;
    bool connectInput(DataItem* signal) override;
    bool connectOutput(DataItem* signal) override;
    // Disconnects the input port when it is connected to the signal (null:
    // always).
    bool disconnectInput(DataItem* signal) override;
    // Removes the signal's output port (null: all), telling the core before
    // each port is destroyed, and disconnects the default output when it is
    // on that signal (null: always).
    bool disconnectOutput(DataItem* signal) override;
    void reload() override;
    // "Decoder: " + the protocol name.
    QString name() const override;
    int inputPortBufferDepth() override;
    using Signal_PortOwner::receiveValue;
    // Bytes on the decoder input go to the core's decode.
    void receiveValue(Signal_PortIn* port, QByteArray bytes) override;
    // Get requests of decoded signals, answered through the encoder input
    // port the core keeps for the signal.
    bool hasAutoGet(DataItem* signal) override;
    bool isAutoGetEnabled(DataItem* signal) override;
    bool setAutoGetEnabled(DataItem* signal, bool enabled) override;
    bool sendGetRequest(DataItem* signal) override;

private:
    bool removeOutputPort(Signal_PortOut* port);
    Signal_PortIn* coreInputPort(DataItem* signal) const;

    ProtocolEngine* engine;
    std::unique_ptr<Signal_PortIn> inputPort;
    std::unique_ptr<Signal_PortOut> defaultOutputPort;
    // Owned; at most one per signal.
    QList<Signal_PortOut*> outputPorts;
};

#endif // PROTOCOLENGINEDECODER_H

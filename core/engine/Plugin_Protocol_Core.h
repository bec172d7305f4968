#ifndef PLUGIN_PROTOCOL_CORE_H
#define PLUGIN_PROTOCOL_CORE_H

#include "AbstractTreeItemQObject.h"
#include "DataItem.h"
#include "QvLog_Interface.h"
#include "qvkavrio_export.h"

#include <QByteArray>
#include <QString>

class PluginInterface_Protocol;
class Plugin_Protocol_PortIn;
class ProtocolEngine;
class Signal_PortIn;
class Signal_PortOut;

// Base of every protocol core: the element "protocol" of a project file and
// the plug-in's window onto the protocol engine. The engine offers it every
// signal; the core picks the signals its encoder reads and its decoder
// writes, encodes values into the encoder output byte stream and decodes the
// decoder input byte stream into values. The non-virtual operations forward
// to the engine; a template core (made without an engine) gets false or null
// from all of them.
class QVKAVRIO_EXPORT Plugin_Protocol_Core : public AbstractTreeItemQObject
{
    Q_OBJECT

public:
    // `objectType` names the kind of core, for example
    // "protocol-core-generic". `plugin` made the core and takes it back
    // (deleteCore).
    Plugin_Protocol_Core(PluginInterface_Protocol* plugin, ProtocolEngine* engine, QString objectType);
    ~Plugin_Protocol_Core() override;

    // --- Tree item ------------------------------------------------------------------
    // "core": one core per engine.
    QString getTreeItemUniqueId() const override;
    QString getObjectGroup() override;

    // --- What a protocol implements ---------------------------------------------
    // Destroys a handler that an input port no longer uses.
    virtual void deleteProtocolPort(Plugin_Protocol_PortIn* port) = 0;
    // Each is offered every signal; the core decides whether the signal is
    // an encoder input (addEncoderInputPort and a bound handler), the encoder
    // output byte stream (setEncoderOutputPort), the decoder input byte
    // stream (setDecoderInputPort), or a decoder output (addDecoderOutputPort
    // or setDecoderDefaultOutputPort). The engine ignores the results.
    virtual bool connectEncoderInput(DataItem* signal) = 0;
    virtual bool connectEncoderOutput(DataItem* signal) = 0;
    virtual bool connectDecoderInput(DataItem* signal) = 0;
    virtual bool connectDecoderOutput(DataItem* signal) = 0;
    // The encoder input port the core keeps for the signal, or null; the
    // decoder answers get requests through it.
    virtual Signal_PortIn* getInputPort(DataItem* signal) = 0;
    // Told just before the engine destroys one of these ports: the core drops
    // every reference to it.
    virtual void removeEncoderInputPort(Signal_PortIn* port) = 0;
    virtual void removeDecoderOutputPort(Signal_PortOut* port) = 0;
    // Bytes that arrived on the decoder input.
    virtual void decode(QByteArray& bytes) = 0;
    // The protocol's name, shown in the stage names ("Encoder: " + name).
    virtual QString getProtocolName() = 0;
    // Run after a project has been loaded and before it is closed.
    virtual void executeAfterConfigurationLoad();
    virtual void executeBeforeConfigurationClose();

    // --- Forwarders to the engine ---------------------------------------------------
    // Disconnect all ports, then offer every signal again.
    void refreshConnections();
    // Are the encoder output, decoder input and decoder default output
    // connected (the engine reports each one that is not)?
    bool checkConnection();
    void disconnectAllPorts();
    void connectAllPorts();
    // A null signal stands for all ports of that side.
    bool disconnectEncoderInput(DataItem* signal);
    bool disconnectEncoderOutput(DataItem* signal);
    bool disconnectDecoderInput(DataItem* signal);
    bool disconnectDecoderOutput(DataItem* signal);
    // Input port for the signal, made if missing; null on failure.
    Signal_PortIn* addEncoderInputPort(DataItem* signal);
    Signal_PortIn* getEncoderInputPort(DataItem* signal);
    bool setEncoderOutputPort(DataItem* signal);
    Signal_PortOut* getEncoderOutputPort();
    // Output port for the signal, made if missing; null on failure.
    Signal_PortOut* addDecoderOutputPort(DataItem* signal);
    Signal_PortOut* getDecoderOutputPort(DataItem* signal);
    bool setDecoderInputPort(DataItem* signal);
    Signal_PortIn* getDecoderInputPort();
    bool setDecoderDefaultOutputPort(DataItem* signal);
    Signal_PortOut* getDecoderDefaultOutputPort();
    // Signal look-ups in the engine's signal pool.
    DataItem* findBySignature(DataItem::TypeId type, QString& key, QString& value);
    DataItem* findByPath(QString& path);
    DataItem* findByAddress(unsigned int address);
    // Write the bytes as one value into the encoder output or the decoder
    // default output signal.
    void writeToEncoderOutput(const QByteArray& bytes);
    void writeToDecoderDefaultOutput(const QByteArray& bytes);
    // The engine's type table: signal type names and their ids.
    bool isDataTypeAllowed(const QString& typeName);
    DataItem::TypeId getDataTypeId(const QString& typeName);

    PluginInterface_Protocol* getPlugin() const { return plugin; }
    ProtocolEngine* getEngine() const { return engine; }

    // --- Protocol log ---------------------------------------------------------------
    // Passes one line unchanged to the protocol log sink; dropped while the
    // sink is the do-nothing sink or none has been set yet.
    static void log(QvLog_Interface::Type type, const QString& text);
    // Each protocol engine calls these as it is made and destroyed. Every new
    // engine points the sink at the program's sink qvLog, or at a do-nothing
    // sink while qvLog is null; the do-nothing sink lives while any engine
    // does. When the last engine goes, a do-nothing sink is cleared, while
    // the program's sink (which lives as long as the program) stays in use.
    static void protocolEngineCreated();
    static void protocolEngineDestroyed();
    // The sink in use; null before the first engine and after the last one
    // when that one used the do-nothing sink.
    static QvLog_Interface* logSink();

private:
    ProtocolEngine* engine;
    PluginInterface_Protocol* plugin;
};

#endif // PLUGIN_PROTOCOL_CORE_H

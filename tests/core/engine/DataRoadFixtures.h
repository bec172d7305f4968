#ifndef DATAROADFIXTURES_H
#define DATAROADFIXTURES_H

#include "DataItem.h"
#include "DataMessage.h"
#include "DataMessageHandler.h"
#include "DataMessage_Field.h"
#include "PluginInterface_Com.h"
#include "PluginManager.h"
#include "Plugin_Com_Device.h"
#include "Plugin_Com_Port.h"
#include "Signal_PortIn.h"
#include "Signal_PortOut.h"
#include "Signal_PortOwner.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QVector>

#include <memory>

// A signal of any bit width that keeps its raw 64-bit value: lets the data
// road be driven at widths the typed signals do not have.
class RawSignal : public DataItem
{
public:
    RawSignal(QString signalName, unsigned int bits, unsigned int bytes = 8)
        : DataItem(QStringLiteral("raw"), TypeId_uint64, bits, false)
        , bytes(bytes)
    {
        name = std::move(signalName);
    }

    Signal_PortIn* createInputPort(Signal_PortOwner* owner) override;
    Signal_PortOut* createOutputPort(Signal_PortOwner* owner) override;
    unsigned int valueByteSize() override { return bytes; }
    QVariant getValue() override { return QVariant(qulonglong(currentValue.value())); }
    void setMinimum(QString) override {}
    QVariant getMinimum() override { return 0; }
    void setMaximum(QString) override {}
    QVariant getMaximum() override { return 0; }
    void setDefault(QString text) override { defaultValue.setValue(stringToUint(text)); }
    QVariant getDefault() override { return QVariant(qulonglong(defaultValue.value())); }
    QVariant getDisplayValue() override { return modelValue; }
    AbstractTreeItem* createInstance() override { return new RawSignal(QString(), dataSize, bytes); }

    unsigned int bytes;
};

class RawPortIn : public Signal_PortIn
{
public:
    using Signal_PortIn::Signal_PortIn;
    void dispatchToOwner(Signal_Data& data, bool direct) override
    {
        if (data.isScalar())
            getOwner()->receiveValue(this, quint64(data.value()), direct);
        else
            getOwner()->receiveValue(this, data.bytes());
    }
};

class RawPortOut : public Signal_PortOut
{
public:
    using Signal_PortOut::Signal_PortOut;
    void echo(Signal_Data&) override {}
};

inline Signal_PortIn* RawSignal::createInputPort(Signal_PortOwner* owner)
{
    return new RawPortIn(owner);
}

inline Signal_PortOut* RawSignal::createOutputPort(Signal_PortOwner* owner)
{
    return new RawPortOut(owner);
}

// A consumer and producer of one signal: records what reaches it and writes
// values or bytes into the signal.
class RecordingOwner : public Signal_PortOwner
{
public:
    explicit RecordingOwner(QString ownerName = QStringLiteral("recorder"))
        : Signal_PortOwner(UpdateRule_onNewData, false)
        , ownerName(std::move(ownerName))
    {
        // Only what arrives through the input port counts, not the echo of
        // the signal's writes to its producers.
        echoEnabled = false;
    }
    ~RecordingOwner() override
    {
        if (in)
            in->setConnection(nullptr);
        if (out)
            out->setConnection(nullptr);
    }

    // Connects both ports to the signal's own typed ports.
    bool attach(DataItem* signal)
    {
        in.reset(signal->createInputPort(this));
        out.reset(signal->createOutputPort(this));
        return in && out && in->setConnection(signal) && out->setConnection(signal);
    }

    bool connectInput(DataItem* signal) override { return in && in->setConnection(signal); }
    bool connectOutput(DataItem* signal) override { return out && out->setConnection(signal); }
    bool disconnectInput(DataItem*) override { return !in || in->setConnection(nullptr); }
    bool disconnectOutput(DataItem*) override { return !out || out->setConnection(nullptr); }
    void reload() override {}
    QString name() const override { return ownerName; }
    int inputPortBufferDepth() override { return 0; }
    void receiveValue(Signal_PortIn*, quint64 value, bool) override { values.append(value); }
    void receiveValue(Signal_PortIn*, qint64 value, bool) override { values.append(quint64(value)); }
    void receiveValue(Signal_PortIn*, float value, bool) override { floats.append(value); }
    void receiveValue(Signal_PortIn*, QByteArray bytes) override { byteArrays.append(bytes); }
    Signal_PortIn* inPort() override { return in.get(); }
    Signal_PortOut* outPort() override { return out.get(); }

    void write(quint64 value)
    {
        Signal_Data data;
        data.setKind(Signal_Data::Kind_scalar);
        data.setValue(value);
        out->setValue(data);
    }
    void writeBytes(const QByteArray& bytes) { out->setValue(bytes); }

    QString ownerName;
    std::unique_ptr<Signal_PortIn> in;
    std::unique_ptr<Signal_PortOut> out;
    QVector<quint64> values;
    QVector<float> floats;
    QList<QByteArray> byteArrays;
};

// Loopback ports made through the test plug-in, handed back at the end.
class LoopbackPorts
{
public:
    LoopbackPorts()
        : plugin(qobject_cast<PluginInterface_Com*>(PluginManager::load(QStringLiteral("PCom_Loopback"))))
    {
    }
    ~LoopbackPorts()
    {
        for (auto it = ports.rbegin(); it != ports.rend(); ++it) {
            it->first->deletePort(it->second);
            plugin->deleteDevice(it->first);
        }
        PluginManager::unloadAll();
    }

    // An open port of the kind ("loopbackId" or "loopbackStream").
    Plugin_Com_Port* make(const QString& kind)
    {
        if (!plugin)
            return nullptr;
        Plugin_Com_Device* device = plugin->createDevice(nullptr, kind);
        if (!device)
            return nullptr;
        Plugin_Com_Port* port = device->createPort();
        ports.append(qMakePair(device, port));
        if (port)
            port->open(Plugin_Com_Port::OpenModeFlag_readWrite);
        return port;
    }

    PluginInterface_Com* plugin;
    QList<QPair<Plugin_Com_Device*, Plugin_Com_Port*>> ports;
};

// Everything a frame read back from a loopback port carries.
struct Frame
{
    unsigned int id;
    QByteArray bytes;
};

// Reads what waits in a port without the event loop: frames of an
// identified port, or one chunk of bytes of a byte port.
inline QList<Frame> drain(Plugin_Com_Port* port)
{
    QList<Frame> frames;
    char buffer[DataMessageHandler::readBufferSize];
    if (port->isIdBased()) {
        unsigned int id = 0;
        int count;
        while ((count = port->readRawData(buffer, int(sizeof buffer), &id)) >= 0)
            frames.append(Frame{id, QByteArray(buffer, count)});
    } else {
        int count;
        while ((count = port->readRawData(buffer, int(sizeof buffer))) > 0)
            frames.append(Frame{DataMessage::noId, QByteArray(buffer, count)});
    }
    return frames;
}

// A handler with messages built in code: each message enters the handler
// before its properties are set, as the project import does.
class HandlerFixture
{
public:
    HandlerFixture() = default;

    DataMessage* addMessage(const QString& id, const QString& dir, int length = 8, bool stream = false)
    {
        auto* message = new DataMessage();
        if (!message->setTreeItemParent(&handler, handler.getTreeItemChildCount())) {
            delete message;
            return nullptr;
        }
        message->setKavrioProperty(QStringLiteral("id"), id);
        message->setKavrioProperty(QStringLiteral("dir"), dir);
        message->setKavrioProperty(QStringLiteral("length"), QString::number(length));
        message->setKavrioProperty(QStringLiteral("stream"), stream ? QStringLiteral("true") : QStringLiteral("false"));
        return message;
    }

    // A field at the bit position, connected to the signal by hand (the
    // project handler would do it through the signal pool).
    DataMessage_Field* addField(DataMessage* message, DataItem* signal, quint64 bitPos)
    {
        auto* field = new DataMessage_Field();
        if (!field->setTreeItemParent(message, message->getTreeItemChildCount())) {
            delete field;
            return nullptr;
        }
        field->setKavrioProperty(QStringLiteral("bit-pos"), QString::number(bitPos));
        field->setKavrioProperty(QStringLiteral("name"), signal->name);
        if (message->getDirection() == 0)
            field->connectInput(signal);
        else
            field->connectOutput(signal);
        return field;
    }

    DataMessageHandler handler;
};

#endif // DATAROADFIXTURES_H

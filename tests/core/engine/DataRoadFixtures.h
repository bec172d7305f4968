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
#include "ReferenceBitPacker.h"
#include "SignalFixtures.h"

#include <QByteArray>
#include <QList>
#include <QPair>

// A leaf signal of any bit width that keeps its raw 64-bit value: lets the
// data road be driven at widths the typed signals do not have.
class RawSignal : public TestSignal
{
public:
    RawSignal(QString signalName, unsigned int bits, unsigned int bytes = 8)
        : TestSignal(std::move(signalName), TypeId_uint64, bits, false, bytes)
    {
    }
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

/*
 * Stores written data in memory and returns it to the reader of the same port. The kind, fixed at
 * construction, selects the working half: the overloads with an identifier use the frame queue,
 * the others the byte buffer. A write is checked by accepts, stored, and followed by announce,
 * which posts one readyRead to the event loop for the reader to act on. The open state gates
 * writes but not reads; close empties both stores, so after it there is nothing left to read.
 */
#include "PCom_Loopback_Port.h"

#include "PluginInterface_Com.h"
#include "Plugin_Com_Device.h"

#include <QMetaObject>

#include <algorithm>
#include <cstring>

PCom_Loopback_Port::PCom_Loopback_Port(Plugin_Com_Device* device, QString kind)
    : Plugin_Com_Port(device, kind)
    , idBased(kind == QLatin1String("loopbackId"))
    , pluginText(QStringLiteral("PCom_Loopback::") + kind)
{
    streamMode = true;
    // Frames are as short as a CAN port's.
    maxWriteSize = idBased ? 8 : -1;

    appendProperty(new KavrioProperty(QStringLiteral("plugin"), KavrioProperty::InputType_lineEdit, true,
                                      pluginText, false, false));
    appendProperty(new KavrioProperty(QStringLiteral("device"), KavrioProperty::InputType_lineEdit, true,
                                      deviceName, false, false));
    appendProperty(new KavrioProperty(QStringLiteral("connect"), KavrioProperty::InputType_checkBox, true,
                                      QStringLiteral("false"), false, false));
    appendProperty(new KavrioProperty(QStringLiteral("reply-id-offset"), KavrioProperty::InputType_lineEdit, true,
                                      QStringLiteral("0"), false, true));
    // The property shows "no bound" as 0 while the member holds -1: the stream kind starts with
    // max(-1, 0) = 0, the identified kind with 8.
    appendProperty(new KavrioProperty(QStringLiteral("max-frame-size"), KavrioProperty::InputType_lineEdit, true,
                                      QString::number(std::max(int(maxWriteSize), 0)), false, true));
}

PCom_Loopback_Port::~PCom_Loopback_Port() = default;

bool PCom_Loopback_Port::accepts(const char* data, int length) const
{
    // A null pointer passes only with length 0, so an empty write is valid: it queues an empty
    // frame on the identified kind and adds nothing on the stream kind.
    return isOpen && length >= 0 && (data || length == 0);
}

bool PCom_Loopback_Port::hasWaiting() const
{
    return idBased ? !frames.isEmpty() : !bytes.isEmpty();
}

void PCom_Loopback_Port::announce()
{
    // A call is already queued and will cover this write too: three writes in a row give one
    // readyRead, so a reader must drain the port rather than read once per signal.
    if (readyReadPending)
        return;
    readyReadPending = true;
    // With the port as context object, Qt drops the queued call if the port is destroyed first, so
    // the captured pointer cannot outlive it.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the signal goes out, so that a write made inside a readyRead slot
            // queues a call of its own instead of being left unannounced.
            readyReadPending = false;
            // A read or a close may have emptied the store since the write.
            if (hasWaiting())
                emit readyRead();
        },
        Qt::QueuedConnection);
}

int PCom_Loopback_Port::writeRawData(const char* data, int length, unsigned int id)
{
    // The wrong kind answers 0, bytes written none; -1 is kept for a closed port or bad arguments.
    if (!idBased)
        return 0;
    if (!accepts(data, length))
        return -1;
    // The offset is added when the frame is written, so a later change of the property leaves
    // waiting frames as they are. With offset 8, a frame sent under 0x100 is read back under
    // 0x108; the sum wraps as unsigned arithmetic does. The byte array is a deep copy, so the
    // caller may reuse its buffer.
    frames.enqueue(qMakePair(id + replyIdOffset, QByteArray(data, length)));
    announce();
    return length;
}

int PCom_Loopback_Port::writeByteStream(const char* data, int length, unsigned int id)
{
    return writeRawData(data, length, id);
}

int PCom_Loopback_Port::readRawData(char* data, int maxLength, unsigned int* id)
{
    // Here -1 means that nothing was read, because 0 is a valid result for an empty frame. A null
    // buffer is allowed when maxLength is not positive; that call still takes the frame off the
    // queue.
    if (!idBased || frames.isEmpty() || (!data && maxLength > 0))
        return -1;
    const QPair<unsigned int, QByteArray> frame = frames.dequeue();
    // A frame longer than the reader's buffer loses its tail, as on a bus.
    const int count = std::min(frame.second.size(), std::max(maxLength, 0));
    // A 12-byte frame read into an 8-byte buffer copies 8 bytes, and the other 4 are gone with the
    // dequeued frame.
    if (count > 0)
        std::memcpy(data, frame.second.constData(), size_t(count));
    if (id)
        *id = frame.first;
    return count;
}

int PCom_Loopback_Port::readByteStream(char* data, int maxLength, unsigned int* id)
{
    return readRawData(data, maxLength, id);
}

int PCom_Loopback_Port::writeRawData(const char* data, int length)
{
    if (idBased)
        return 0;
    if (!accepts(data, length))
        return -1;
    bytes.append(data, length);
    announce();
    return length;
}

int PCom_Loopback_Port::writeByteStream(const char* data, int length)
{
    return writeRawData(data, length);
}

int PCom_Loopback_Port::readRawData(char* data, int maxLength)
{
    if (idBased || !data || maxLength <= 0)
        return 0;
    // What does not fit stays for the next call, unlike with frames: 10 waiting bytes read with
    // maxLength 4 come out as 4, 4, 2 and then 0.
    const int count = std::min(bytes.size(), maxLength);
    if (count > 0) {
        std::memcpy(data, bytes.constData(), size_t(count));
        bytes.remove(0, count);
    }
    return count;
}

int PCom_Loopback_Port::readByteStream(char* data, int maxLength)
{
    return readRawData(data, maxLength);
}

bool PCom_Loopback_Port::isIdBased()
{
    return idBased;
}

void PCom_Loopback_Port::close()
{
    // readyReadPending is left alone: a call already queued finds nothing waiting and stays
    // silent, or serves data written after a quick reopening.
    isOpen = false;
    frames.clear();
    bytes.clear();
}

bool PCom_Loopback_Port::open(QFlags<Plugin_Com_Port::OpenModeFlag> mode)
{
    // One bit shared with the read-write flag is enough. A refused mode leaves the port as it was,
    // open or closed.
    if (!(mode & Plugin_Com_Port::OpenModeFlag_readWrite))
        return false;
    isOpen = true;
    return true;
}

bool PCom_Loopback_Port::opened() const
{
    return isOpen;
}

bool PCom_Loopback_Port::isDataHandlerSupported(QString objectType)
{
    return objectType == QLatin1String("dataMessageHandler");
}

QVariant PCom_Loopback_Port::setKavrioProperty(QString name, QVariant value)
{
    if (name == QLatin1String("plugin"))
        pluginText = value.toString();
    else if (name == QLatin1String("device"))
        deviceName = value.toString();
    else if (name == QLatin1String("reply-id-offset"))
        replyIdOffset = value.toUInt();
    else if (name == QLatin1String("max-frame-size")) {
        // The data message handler reads -1 as "no bound".
        const int size = value.toInt();
        // Text that is not a number converts to 0 and so removes the bound, as 0 and negative
        // sizes do. The write methods above do not check this limit; keeping to it is up to the
        // sender.
        maxWriteSize = size > 0 ? size : -1;
    }
    else if (name == QLatin1String("connect")) {
        // Setting false also drops the waiting data, through close.
        if (value.toBool())
            open(Plugin_Com_Port::OpenModeFlag_readWrite);
        else
            close();
    } else
        return QVariant();
    // The answer is the value now in force, not the one passed in: a max-frame-size of -5 is
    // stored as -1 and comes back as "0".
    return getKavrioProperty(name);
}

QVariant PCom_Loopback_Port::getKavrioProperty(QString name) const
{
    if (name == QLatin1String("plugin"))
        return pluginText;
    if (name == QLatin1String("device"))
        return deviceName;
    if (name == QLatin1String("connect"))
        return isOpen;
    if (name == QLatin1String("reply-id-offset"))
        return QString::number(replyIdOffset);
    if (name == QLatin1String("max-frame-size"))
        return QString::number(std::max(int(maxWriteSize), 0));
    return QVariant();
}

AbstractTreeItem* PCom_Loopback_Port::createInstance()
{
    // Handing a port back deletes its device as well, so a copy needs a
    // device of its own; sharing this one would delete it under this port.
    Plugin_Com_Device* device = getDevice();
    PluginInterface_Com* plugin = device ? device->getPlugin() : nullptr;
    if (!plugin)
        return nullptr;
    // The object type serves as the device kind, and createDevice returns null if it does not know
    // it. The new port starts with default property values; none are copied from this one.
    Plugin_Com_Device* copyDevice = plugin->createDevice(device->getComInterface(), getObjectType());
    return copyDevice ? copyDevice->createPort() : nullptr;
}

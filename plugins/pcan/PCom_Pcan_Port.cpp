/*
 * Turns a project item's rows and the read and write calls into calls on one receive object, which
 * holds the channel, the bit rate and the open state. A property write passes through
 * PCom_Conventions::writeProperty, which is given applyProperty as its callback; "connect" leads
 * from there to openPrivate or closePrivate, and both finish by refreshing the rows. "device" has
 * no effect while the port is open, so it must be written before "connect". Signals from the
 * receive object arrive by queued connections, either passed on as the port's own or handled by
 * receiveReport.
 */
#include "PCom_Pcan_Port.h"

#include "KavrioProperty.h"
#include "PCom_Conventions.h"
#include "PCom_Pcan_Device.h"
#include "PeakCanPortDevice.h"

namespace {
const QString kind = QStringLiteral("peakCan");
} // namespace

PCom_Pcan_Port::PCom_Pcan_Port(PCom_Pcan_Device* device)
    : PCom_FramePort(device, kind)
    , receiveDevice(std::make_unique<PeakCanPortDevice>())
{
    // The receive object emits from its own thread.
    connect(receiveDevice.get(), &PeakCanPortDevice::readyRead, this, &Plugin_Com_Port::readyRead,
            Qt::QueuedConnection);
    // Queued, so that listeners run in the port's thread and not in the one that emits.
    connect(receiveDevice.get(), &PeakCanPortDevice::error, this, &Plugin_Com_Port::error, Qt::QueuedConnection);
    // The receive side's troubles reach the log whether anyone listens to
    // error() or not.
    connect(receiveDevice.get(), &PeakCanPortDevice::framesLost, &receiveReport, &PeakCanReceiveReport::framesLost,
            Qt::QueuedConnection);
    connect(receiveDevice.get(), &PeakCanPortDevice::busStateChanged, &receiveReport,
            &PeakCanReceiveReport::busStateChanged, Qt::QueuedConnection);
    streamMode = true;
    // One classic CAN frame.
    maxWriteSize = 8;

    appendPluginRow();

    // Project files up to 2.10 name the adapter here; the value is read and
    // ignored.
    appendLegacyInterfaceRow();

    // Without a device the row is still appended, with an empty list of choices.
    appendChoiceRow(QStringLiteral("device"), QStringLiteral("Device name"),
                    device ? device->availablePorts() : QStringList());
    appendChoiceRow(QStringLiteral("baudrate"), QStringLiteral("Baudrate in baud"), rateTexts(standardBaudRates()));

    appendConnectRow();
}

PCom_Pcan_Port::~PCom_Pcan_Port()
{
    // While the destructor runs, this call reaches this class's own closePrivate, and the receive
    // object still exists because members are destroyed after the body.
    closePrivate();
}

int PCom_Pcan_Port::writeRawData(const char* data, int length, unsigned int id)
{
    // Starts as true, so a write that returns without setting the flag counts as refused. The flag
    // is what separates a refused frame, answered with -1, from an accepted frame without data,
    // which gives 0.
    bool refused = true;
    const int sent = receiveDevice->write(data, length, id, &refused);
    return refused ? -1 : sent;
}

int PCom_Pcan_Port::writeByteStream(const char* data, int length, unsigned int id)
{
    bool refused = true;
    const int sent = receiveDevice->write(data, length, id, &refused);
    // Both tests are needed: a refused frame of length 0 has sent == length and would otherwise go
    // unlogged. For a refused frame of 8 bytes the line reports 8 - 0 = 8; a negative length is
    // counted as 0, so the number does not turn negative.
    if (sent != length || refused)
        Plugin_Com_Device::log(QvLog_Interface::Type_error,
                               QStringLiteral("PCom_Pcan_Port: %1 byte could not be send").arg(qMax(length, 0) - sent));
    return sent;
}

int PCom_Pcan_Port::readRawData(char* data, int maxLength, unsigned int* id)
{
    return receiveDevice->read(data, maxLength, id);
}

int PCom_Pcan_Port::readByteStream(char* data, int maxLength, unsigned int* id)
{
    return receiveDevice->read(data, maxLength, id);
}

bool PCom_Pcan_Port::opened() const
{
    return receiveDevice->isOpen();
}

QList<int> PCom_Pcan_Port::standardBaudRates()
{
    return PeakCanPortDevice::standardBaudRates();
}

QVariant PCom_Pcan_Port::setKavrioProperty(QString name, QVariant value)
{
    // The channel name is read before the write takes place, so a write to "device" passes the
    // name held until then.
    return PCom_Conventions::writeProperty(
        *this, receiveDevice->channelName(), name, value,
        [this](const QString& rowName, const QVariant& rowValue) { applyProperty(rowName, rowValue); });
}

void PCom_Pcan_Port::applyProperty(const QString& name, const QVariant& value)
{
    if (name == QLatin1String("device")) {
        // An open port keeps its channel: the new value is dropped here and the row goes on
        // reading back the current name.
        if (opened())
            return;
        const QString channel = value.toString();
        // A handle of 0 alone does not prove a name unknown, because the name belonging to handle
        // 0 is a legitimate choice too; it is compared separately, and an empty value passes as
        // well.
        const bool known = channel.isEmpty() || PeakCanPortDevice::channelHandle(channel) != 0
                           || channel == PeakCanPortDevice::nameOfHandle(0);
        // A known name also clears what an earlier wrong one left behind, so a later failure to
        // open is not blamed on it.
        unknownChannelName = known ? QString() : channel;
        receiveDevice->setChannel(channel);
    } else if (name == QLatin1String("baudrate")) {
        applyBaudrate(value);
    } else if (name == QLatin1String("connect")) {
        if (value.toBool())
            openPrivate(Plugin_Com_Port::OpenModeFlag_readWrite);
        else
            closePrivate();
    }
}

void PCom_Pcan_Port::applyBaudrate(const QVariant& value)
{
    const QString text = value.toString().trimmed();
    // A file without the row hands over the empty default: the rate stays.
    if (text.isEmpty())
        return;
    // " 500000 " is accepted after trimming, while "500k", "0" and "-1" are logged and leave the
    // present rate in force. A number too large for an int fails the conversion and ends up the
    // same way.
    bool isNumber = false;
    const int rate = text.toInt(&isNumber);
    if (!isNumber || rate <= 0) {
        Plugin_Com_Device::log(QvLog_Interface::Type_error,
                               QStringLiteral("PCom_Pcan_Port: baudrate '%1' is not a positive number, %2 kept")
                                   .arg(value.toString())
                                   .arg(receiveDevice->baudrate()));
        return;
    }
    receiveDevice->setBaudrate(rate);
}

QVariant PCom_Pcan_Port::getKavrioProperty(QString name) const
{
    if (name == QLatin1String("plugin"))
        return QStringLiteral("PCom_Pcan::%1").arg(kind);
    if (name == QLatin1String("interface"))
        return QStringLiteral("PEAKCAN");
    if (name == QLatin1String("device"))
        return receiveDevice->channelName();
    if (name == QLatin1String("baudrate"))
        return receiveDevice->baudrate();
    // Tells the real state and not the last value written, so after a failed open "connect" reads
    // back as false.
    if (name == QLatin1String("connect"))
        return opened();
    return QVariant();
}

bool PCom_Pcan_Port::openPrivate(QFlags<Plugin_Com_Port::OpenModeFlag> mode)
{
    QString failure;
    const bool result = receiveDevice->open(int(mode), &failure);
    if (result) {
        // Set once the channel is open, so that the report carries the name of the channel in use.
        // A failure that comes without a text is not logged here.
        receiveReport.setChannelName(receiveDevice->channelName());
    } else if (!failure.isEmpty()) {
        // The channel is "NONEBUS" then: the name the user gave says more.
        const bool unknown = !unknownChannelName.isEmpty();
        Plugin_Com_Device::log(QvLog_Interface::Type_error,
                               QStringLiteral("PCom_Pcan_Port(%1): cannot open: %2")
                                   .arg(unknown ? unknownChannelName : receiveDevice->channelName(),
                                        unknown ? QStringLiteral("unknown channel") : failure));
    }
    // Runs after success and failure alike, since the rows follow opened() and not the request.
    updatePropertiesState();
    return result;
}

void PCom_Pcan_Port::closePrivate()
{
    // Has to be read before close(), after which the port no longer counts as open; it keeps a
    // close of an already closed port, such as the destructor's, from flushing the report again.
    const bool wasOpen = opened();
    receiveDevice->close();
    // What the connection lost and has not told yet is told as it ends.
    if (wasOpen)
        receiveReport.flush();
    updatePropertiesState();
}

void PCom_Pcan_Port::updatePropertiesState()
{
    PCom_Conventions::updatePropertiesState(
        *this, opened(), {QStringLiteral("plugin"), QStringLiteral("interface"), QStringLiteral("connect")});
}

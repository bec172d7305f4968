/*
 * Carries bytes between a project's port item and a serial line. Property writes set the name and
 * rate, and "connect" opens or closes with whatever is held at that moment. Each successful open
 * pairs serialPort with a fresh PCom_PeerWriter that takes the outgoing bytes, while reads come
 * straight from serialPort. When the device is lost, the error handler logs it and queues the
 * close; peerLost links that handler, the queued call and the next open.
 */
#include "PCom_Com_Port.h"

#include "KavrioProperty.h"
#include "PCom_Com_Device.h"
#include "PCom_Conventions.h"
#include "PluginInterface_Com.h"

#include <QMetaObject>
#include <QSerialPortInfo>

namespace {
const QString kind = QStringLiteral("com");
} // namespace

PCom_Com_Port::PCom_Com_Port(Plugin_Com_Device* device)
    : PCom_Port(device, kind)
{
    streamMode = true;

    appendPluginRow();

    appendLegacyInterfaceRow();

    appendChoiceRow(QStringLiteral("device"), QStringLiteral("COM port name (COM1, ...)"),
                    device ? device->availablePorts() : QStringList());
    appendChoiceRow(QStringLiteral("baudrate"), QStringLiteral("Baudrate in baud"), rateTexts(standardBaudRates()));

    appendConnectRow();

    connect(&serialPort, &QSerialPort::readyRead, this, &PCom_Com_Port::readyRead);
    connect(&serialPort, &QSerialPort::errorOccurred, this, &PCom_Com_Port::onSerialError);
}

PCom_Com_Port::~PCom_Com_Port()
{
    // Cut first, so that nothing serialPort signals while closing reaches a port that is being
    // destroyed.
    serialPort.disconnect(this);
    closePrivate();
}

int PCom_Com_Port::writeRawData(const char*, int, unsigned int)
{
    // A serial line has no identifiers, so the overloads that take one move no bytes and answer 0;
    // the overloads without it do the work.
    return 0;
}

int PCom_Com_Port::writeByteStream(const char*, int, unsigned int)
{
    return 0;
}

int PCom_Com_Port::readRawData(char*, int, unsigned int*)
{
    return 0;
}

int PCom_Com_Port::readByteStream(char*, int, unsigned int*)
{
    return 0;
}

int PCom_Com_Port::writeRawData(const char* data, int length)
{
    return writeByteStream(data, length);
}

int PCom_Com_Port::writeByteStream(const char* data, int length)
{
    // Nothing to send is no failure: the answer is 0 without a log line, even on a closed port.
    if (length <= 0)
        return 0;
    // Starts as a failure, so a refused write and one the writer fails share the log line and the
    // -1 below.
    qint64 written = -1;
    // A closed or read-only port is refused here rather than by QIODevice,
    // which would only warn.
    if (data && writer && serialPort.isOpen() && serialPort.isWritable())
        written = writer->write(data, length);
    // A value the queue has no room for is the writer's to tell.
    if (written < 0)
        Plugin_Com_Device::log(QvLog_Interface::Type_error,
                               QStringLiteral("PCom_Com_Port: %1 byte could not be send").arg(length));
    return int(written);
}

int PCom_Com_Port::readRawData(char* data, int maxLength)
{
    return readByteStream(data, maxLength);
}

int PCom_Com_Port::readByteStream(char* data, int maxLength)
{
    if (!data || maxLength <= 0 || !serialPort.isOpen() || !serialPort.isReadable())
        return -1;
    const qint64 count = serialPort.read(data, maxLength);
    // QSerialPort reads 0 when nothing is waiting; as -1 it ends a reader's loop just as an error
    // does. With 5 bytes waiting and a maxLength of 3, successive calls give 3, 2 and -1.
    return count == 0 ? -1 : int(count);
}

bool PCom_Com_Port::isIdBased()
{
    return false;
}

bool PCom_Com_Port::opened() const
{
    return serialPort.isOpen();
}

QList<qint32> PCom_Com_Port::standardBaudRates()
{
    return QSerialPortInfo::standardBaudRates();
}

QVariant PCom_Com_Port::setKavrioProperty(QString name, QVariant value)
{
    return PCom_Conventions::writeProperty(
        *this, serialPort.portName(), name, value,
        [this](const QString& rowName, const QVariant& rowValue) { applyProperty(rowName, rowValue); });
}

void PCom_Com_Port::applyProperty(const QString& name, const QVariant& value)
{
    if (name == QLatin1String("device")) {
        // The text is kept as given because QSerialPort can return a shorter name: on Linux
        // "/dev/ttyS0" comes back from portName() as "ttyS0". The "device" row and the log lines
        // use this copy.
        deviceName = value.toString();
        serialPort.setPortName(deviceName);
    } else if (name == QLatin1String("baudrate")) {
        // Text that is no positive number would only be refused at open, and
        // silently; the rate stays as it is.
        const QString text = value.toString().trimmed();
        bool ok = false;
        // "9600" is taken; "9600.5", "-5" and "3000000000", which overflows 32 bits, are logged.
        // An empty text changes nothing and logs nothing.
        const qint32 rate = text.toInt(&ok);
        if (ok && rate > 0)
            serialPort.setBaudRate(rate);
        else if (!text.isEmpty())
            Plugin_Com_Device::log(QvLog_Interface::Type_error,
                                   QStringLiteral("PCom_Com_Port: invalid baud rate \"%1\"").arg(text));
    } else if (name == QLatin1String("connect")) {
        if (value.toBool())
            openPrivate(Plugin_Com_Port::OpenModeFlag_readWrite);
        else
            closePrivate();
    }
}

QVariant PCom_Com_Port::getKavrioProperty(QString name) const
{
    if (name == QLatin1String("plugin"))
        return PCom_Conventions::pluginValue(kind);
    if (name == QLatin1String("interface"))
        return QStringLiteral("COM");
    if (name == QLatin1String("device"))
        return deviceName;
    // Asked of serialPort, so a refused text never shows here, and before any rate is set the row
    // gives QSerialPort's default of 9600.
    if (name == QLatin1String("baudrate"))
        return serialPort.baudRate();
    if (name == QLatin1String("connect"))
        return serialPort.isOpen();
    return QVariant();
}

bool PCom_Com_Port::openPrivate(QFlags<Plugin_Com_Port::OpenModeFlag> mode)
{
    QIODevice::OpenMode openMode = QIODevice::NotOpen;
    // Compares the whole flag value. Any other combination leaves NotOpen, which QSerialPort
    // refuses, so it ends in the failure line below.
    switch (int(mode)) {
    case Plugin_Com_Port::OpenModeFlag_read:
        openMode = QIODevice::ReadOnly;
        break;
    case Plugin_Com_Port::OpenModeFlag_write:
        openMode = QIODevice::WriteOnly;
        break;
    case Plugin_Com_Port::OpenModeFlag_readWrite:
        openMode = QIODevice::ReadWrite;
        break;
    default:
        break;
    }
    // Cleared before opening, so that a loss on the new connection is reported again.
    peerLost = false;
    // Must be read before open(), which returns false on a port that is already open. Without it
    // that case would be logged as a failure, and afterwards isOpen() could not tell the two
    // apart.
    const bool wasOpen = serialPort.isOpen();
    const bool result = serialPort.open(openMode);
    if (result && !wasOpen)
        writer = std::make_unique<PCom_PeerWriter>(serialPort, QStringLiteral("PCom_Com_Port"),
                                                   QStringLiteral("device \"%1\"").arg(deviceName));
    // The one line that says why: QSerialPort only sets its error. A port
    // that is open already stays as it is and is no failure to report.
    if (!result && !wasOpen)
        Plugin_Com_Device::log(QvLog_Interface::Type_error,
                               QStringLiteral("PCom_Com_Port: cannot open \"%1\": %2")
                                   .arg(deviceName, serialPort.errorString()));
    // Runs after a failed open too, so the rows follow the port's real state either way.
    updatePropertiesState();
    return result;
}

void PCom_Com_Port::closePrivate()
{
    // A second close does nothing. This matters because the destructor, a "connect" set to false
    // and the queued close after a loss can follow one another.
    if (!serialPort.isOpen())
        return;
    // The reason has to be given while the writer still exists, and the writer, built on
    // serialPort, goes before that is closed.
    if (writer)
        writer->endLoss(QStringLiteral("the port closed"));
    writer.reset();
    serialPort.close();
    updatePropertiesState();
}

void PCom_Com_Port::updatePropertiesState()
{
    PCom_Conventions::updatePropertiesState(
        *this, serialPort.isOpen(),
        {QStringLiteral("plugin"), QStringLiteral("interface"), QStringLiteral("connect")});
}

void PCom_Com_Port::onSerialError(QSerialPort::SerialPortError serialError)
{
    // Failures to open are told by openPrivate from its result; only these two errors are treated
    // as the loss of a device in use.
    if (serialError != QSerialPort::ReadError && serialError != QSerialPort::ResourceError)
        return;
    if (peerLost || !serialPort.isOpen())
        return;
    // QSerialPort repeats the error on every pass while the port stays open;
    // report it once and close, but not from inside its own notifier.
    peerLost = true;
    // The system's text alone ("Unknown error") names neither the device
    // nor what became of the port.
    Plugin_Com_Device::log(QvLog_Interface::Type_error,
                           QStringLiteral("PCom_Com_Port: device \"%1\" lost, port closed: %2")
                               .arg(deviceName, serialPort.errorString()));
    // With the port as context, Qt drops the queued call if the port is destroyed before it runs.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // A reopen in the meantime has cleared the flag, so a close queued for the old
            // connection leaves the new one alone.
            if (!peerLost)
                return;
            closePrivate();
            // This close comes from no property write, so the change is raised here; closePrivate
            // itself does not raise it.
            raiseDataChanged();
        },
        Qt::QueuedConnection);
}

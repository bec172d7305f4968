#include "PCom_CanBus_Port.h"

#include "KavrioProperty.h"
#include "PCom_CanBus_Device.h"
#include "PCom_Conventions.h"
#include "PluginInterface_Com.h"

#include <QCanBus>
#include <QCanBusFrame>
#include <QMetaObject>
#include <QPointer>

#include <algorithm>
#include <cstring>

namespace {
const QString kind = QStringLiteral("canBus");
} // namespace

PCom_CanBus_Port::PCom_CanBus_Port(PCom_CanBus_Device* device)
    : PCom_FramePort(device, kind)
    , canDevice(device)
{
    streamMode = true;
    // One classic CAN frame.
    maxWriteSize = 8;

    appendPluginRow();

    // Before "device": a project sets the Qt plug-in first, and with it the
    // interface names offered.
    KavrioProperty* interfaceRow =
        appendRow(QStringLiteral("interface"), KavrioProperty::InputType_comboBox, QString(), QString());
    interfaceRow->setSupportedVersion(Version(2, 20, 0), Version(-1, 0, 0));
    interfaceRow->setOptions(QCanBus::instance()->plugins());

    appendChoiceRow(QStringLiteral("device"), QStringLiteral("Device name"),
                    device ? device->availablePorts() : QStringList());
    appendChoiceRow(QStringLiteral("baudrate"), QStringLiteral("Baudrate in baud"), standardBaudRates());

    appendConnectRow();
}

PCom_CanBus_Port::~PCom_CanBus_Port()
{
    closePrivate();
}

bool PCom_CanBus_Port::connected() const
{
    return canBusDevice && canBusDevice->state() == QCanBusDevice::ConnectedState;
}

int PCom_CanBus_Port::writeRawData(const char* data, int length, unsigned int id)
{
    // A negative length would make QByteArray read up to a zero byte beyond
    // the caller's buffer.
    if (length < 0 || (!data && length > 0) || !connected())
        return -1;
    return canBusDevice->writeFrame(QCanBusFrame(id, QByteArray(data, length))) ? length : -1;
}

int PCom_CanBus_Port::writeByteStream(const char* data, int length, unsigned int id)
{
    const int written = writeRawData(data, length, id);
    if (written < 0 && length >= 0)
        Plugin_Com_Device::log(QvLog_Interface::Type_error,
                               QStringLiteral("PCom_CanBus_Port: %1 byte could not be send").arg(length));
    return written;
}

int PCom_CanBus_Port::readRawData(char* data, int maxLength, unsigned int* id)
{
    if (!canBusDevice || canBusDevice->framesAvailable() == 0)
        return -1;
    const QCanBusFrame frame = canBusDevice->readFrame();
    if (frame.frameType() == QCanBusFrame::ErrorFrame) {
        Plugin_Com_Device::log(QvLog_Interface::Type_error,
                               QStringLiteral("PCom_CanBus_Port: %1").arg(canBusDevice->interpretErrorFrame(frame)));
        if (id)
            *id = errorFrameId;
        // The reader stops at -1; the frames behind this one would wait for
        // the bus to bring more.
        if (canBusDevice->framesAvailable() > 0)
            announceWaitingFrames();
        return -1;
    }
    // Hot path: the payload is shared with the frame, only copied out.
    const QByteArray payload = frame.payload();
    const int count = data ? std::clamp(payload.size(), 0, std::max(maxLength, 0)) : 0;
    if (count > 0)
        std::memcpy(data, payload.constData(), size_t(count));
    if (id)
        *id = frame.frameId();
    return count;
}

int PCom_CanBus_Port::readByteStream(char* data, int maxLength, unsigned int* id)
{
    return readRawData(data, maxLength, id);
}

bool PCom_CanBus_Port::opened() const
{
    return canBusDevice != nullptr;
}

QStringList PCom_CanBus_Port::standardBaudRates()
{
    static const QStringList rates{
        QStringLiteral("5000"),   QStringLiteral("10000"),  QStringLiteral("20000"),  QStringLiteral("33000"),
        QStringLiteral("47000"),  QStringLiteral("50000"),  QStringLiteral("83000"),  QStringLiteral("95000"),
        QStringLiteral("100000"), QStringLiteral("125000"), QStringLiteral("250000"), QStringLiteral("500000"),
        QStringLiteral("800000"), QStringLiteral("1000000")};
    return rates;
}

QVariant PCom_CanBus_Port::setKavrioProperty(QString name, QVariant value)
{
    return PCom_Conventions::writeProperty(
        *this, interfaceName, name, value,
        [this](const QString& rowName, const QVariant& rowValue) { applyProperty(rowName, rowValue); });
}

void PCom_CanBus_Port::applyProperty(const QString& name, const QVariant& value)
{
    if (name == QLatin1String("interface")) {
        if (!canDevice)
            return;
        canDevice->setCanPlugin(value.toString());
        if (KavrioProperty* deviceRow = kavrioProperty(QStringLiteral("device")))
            deviceRow->setOptions(canDevice->availablePorts());
    } else if (name == QLatin1String("device")) {
        interfaceName = value.toString();
    } else if (name == QLatin1String("baudrate")) {
        applyBitRate(value);
    } else if (name == QLatin1String("connect")) {
        if (value.toBool())
            openPrivate(Plugin_Com_Port::OpenModeFlag_readWrite);
        else
            closePrivate();
    }
}

void PCom_CanBus_Port::applyBitRate(const QVariant& value)
{
    // Taken at the next open, where the back-end judges the number; an empty
    // text leaves the bus its own rate. Text that is no number at all is
    // refused here, as the other adapter ports do.
    const QString text = value.toString().trimmed();
    bool isNumber = false;
    const qulonglong rate = text.toULongLong(&isNumber);
    if (text.isEmpty() || (isNumber && rate > 0)) {
        bitRate = value.toString();
        return;
    }
    const QString kept = bitRate.isEmpty() ? QStringLiteral("the bus's own rate") : bitRate;
    Plugin_Com_Device::log(QvLog_Interface::Type_error,
                           QStringLiteral("PCom_CanBus_Port: baudrate '%1' is not a positive number, %2 kept")
                               .arg(value.toString(), kept));
}

QVariant PCom_CanBus_Port::getKavrioProperty(QString name) const
{
    if (name == QLatin1String("plugin"))
        return PCom_Conventions::pluginValue(kind);
    if (name == QLatin1String("interface"))
        return canDevice ? canDevice->canPlugin() : QString();
    if (name == QLatin1String("device"))
        return interfaceName;
    if (name == QLatin1String("baudrate"))
        return bitRate;
    if (name == QLatin1String("connect"))
        return opened();
    return QVariant();
}

bool PCom_CanBus_Port::openPrivate(QFlags<Plugin_Com_Port::OpenModeFlag>)
{
    // Already open: the connection stays as it is rather than being left
    // running beside a second one.
    if (canBusDevice)
        return true;
    const QString pluginName = canDevice ? canDevice->canPlugin() : QString();
    QString errorText;
    QCanBusDevice* made = QCanBus::instance()->createDevice(pluginName, interfaceName, &errorText);
    if (!made) {
        Plugin_Com_Device::log(QvLog_Interface::Type_error,
                               QStringLiteral("Error creating device '%1': '%2'").arg(interfaceName, errorText));
        return false;
    }
    canBusDevice = made;
    canBusDevice->setParent(this);
    connect(canBusDevice, &QCanBusDevice::errorOccurred, this, &PCom_CanBus_Port::onError);
    connect(canBusDevice, &QCanBusDevice::framesReceived, this, &PCom_CanBus_Port::onFramesReceived);
    connect(canBusDevice, &QCanBusDevice::framesWritten, this, &PCom_CanBus_Port::onFrameWritten);
    if (!configureBitRate(pluginName) || !connectBus()) {
        delete canBusDevice;
        canBusDevice = nullptr;
    } else {
        const QVariant readBack = canBusDevice->configurationParameter(QCanBusDevice::BitRateKey);
        if (!readBack.isValid())
            Plugin_Com_Device::log(QvLog_Interface::Type_info,
                                   QStringLiteral("Plugin: %1, connected to %2").arg(pluginName, interfaceName));
        else
            Plugin_Com_Device::log(QvLog_Interface::Type_info,
                                   QStringLiteral("Plugin: %1, connected to %2 at %3 baud")
                                       .arg(pluginName, interfaceName)
                                       .arg(readBack.toInt()));
    }
    updatePropertiesState();
    return canBusDevice != nullptr;
}

bool PCom_CanBus_Port::configureBitRate(const QString& pluginName)
{
    // The back-end's complaint comes as an error signal from inside the
    // call; the line below tells it, once.
    holdErrors = true;
    errorHeld = false;
    canBusDevice->setConfigurationParameter(QCanBusDevice::BitRateKey, QVariant(bitRate));
    holdErrors = false;
    if (!errorHeld)
        return true;
    const QString reason = canBusDevice->errorString();
    if (bitRate.trimmed().isEmpty()) {
        // No rate was asked for: the complaint is told, the bus keeps its own.
        Plugin_Com_Device::log(QvLog_Interface::Type_error, QStringLiteral("PCom_CanBus_Port: %1").arg(reason));
        return true;
    }
    // Connected at another rate than asked, the port would disturb the bus
    // or hear nothing on it.
    Plugin_Com_Device::log(QvLog_Interface::Type_error,
                           QStringLiteral("PCom_CanBus_Port: baudrate '%1' refused by %2: %3")
                               .arg(bitRate, pluginName, reason));
    return false;
}

bool PCom_CanBus_Port::connectBus()
{
    // A refusal comes as an error signal from inside the call too; the
    // connection error line tells it, once.
    holdErrors = true;
    errorHeld = false;
    const bool connecting = canBusDevice->connectDevice();
    holdErrors = false;
    if (!connecting) {
        Plugin_Com_Device::log(QvLog_Interface::Type_error,
                               QStringLiteral("Connection error: %1").arg(canBusDevice->errorString()));
        return false;
    }
    if (errorHeld)
        Plugin_Com_Device::log(QvLog_Interface::Type_error,
                               QStringLiteral("PCom_CanBus_Port: %1").arg(canBusDevice->errorString()));
    return true;
}

void PCom_CanBus_Port::closePrivate()
{
    if (!canBusDevice)
        return;
    QCanBusDevice* closing = canBusDevice;
    canBusDevice = nullptr;
    // Frames that still arrive are dropped with the device.
    closing->disconnect(this);
    closing->disconnectDevice();
    if (insideDeviceSignal > 0) {
        // Not with the port either, should the port itself be going.
        closing->setParent(nullptr);
        closing->deleteLater();
    } else
        delete closing;
    updatePropertiesState();
}

void PCom_CanBus_Port::updatePropertiesState()
{
    PCom_Conventions::updatePropertiesState(*this, opened(), {QStringLiteral("plugin"), QStringLiteral("connect")});
}

void PCom_CanBus_Port::onFramesReceived()
{
    QPointer<PCom_CanBus_Port> self(this);
    ++insideDeviceSignal;
    emit readyRead();
    if (self)
        --insideDeviceSignal;
}

void PCom_CanBus_Port::announceWaitingFrames()
{
    if (announceQueued)
        return;
    announceQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            announceQueued = false;
            if (canBusDevice && canBusDevice->framesAvailable() > 0)
                emit readyRead();
        },
        Qt::QueuedConnection);
}

void PCom_CanBus_Port::onError(QCanBusDevice::CanBusError error)
{
    if (error < QCanBusDevice::ReadError || error > QCanBusDevice::TimeoutError || !canBusDevice)
        return;
    if (holdErrors) {
        errorHeld = true;
        return;
    }
    Plugin_Com_Device::log(QvLog_Interface::Type_error,
                           QStringLiteral("PCom_CanBus_Port: %1").arg(canBusDevice->errorString()));
}

void PCom_CanBus_Port::onFrameWritten(qint64)
{
}

#ifndef PCOM_CANBUS_PORT_H
#define PCOM_CANBUS_PORT_H

#include "PCom_FramePort.h"

#include <QCanBusDevice>
#include <QString>
#include <QStringList>

class PCom_CanBus_Device;

// A CAN interface as a project's "port" item: opens the "device" (the
// interface name) through the device's Qt CAN plug-in at the "baudrate" and
// moves frames with their identifiers. The port holds a QCanBusDevice only
// while it is open; every open makes a fresh one.
//
// A "baudrate" that is no number is refused when it is set, with its line;
// a number the back-end refuses fails the open with one line naming the
// rate and the back-end's reason, rather than connecting at another rate.
//
// Sending needs a connected bus: a write while the back-end still connects,
// after it lost its connection, or one the back-end refuses (a payload over
// 8 bytes) gives -1, and a refused frame is never counted as sent. Qt keeps
// the last error of a device for ever, so an error once reported does not
// block the frames after it.
//
// Reading gives one frame per call. An error frame is logged and read as -1,
// which ends the reader's loop; when frames wait behind it the port
// announces them again, so none is left until the bus brings more.
class PCom_CanBus_Port : public PCom_FramePort
{
    Q_OBJECT

public:
    // The identifier an error frame reads as.
    static constexpr unsigned int errorFrameId = 0xFFFFFFFFu;

    explicit PCom_CanBus_Port(PCom_CanBus_Device* device);
    ~PCom_CanBus_Port() override;

    // One data frame of `length` bytes under `id`: `length`, or -1 when the
    // port is not connected, the length is negative or the back-end refuses
    // the frame. The stream write logs what it could not send.
    int writeRawData(const char* data, int length, unsigned int id) override;
    int writeByteStream(const char* data, int length, unsigned int id) override;
    // One frame: the payload bytes copied (at most maxLength, the rest of
    // that frame is dropped) and its identifier; 0 for a frame without
    // payload; -1 when no frame waits or for an error frame (identifier
    // errorFrameId).
    int readRawData(char* data, int maxLength, unsigned int* id) override;
    int readByteStream(char* data, int maxLength, unsigned int* id) override;
    using PCom_FramePort::readByteStream;
    using PCom_FramePort::readRawData;
    using PCom_FramePort::writeByteStream;
    using PCom_FramePort::writeRawData;
    bool opened() const override;

    // The bit rates offered, in bits per second, as decimal texts.
    static QStringList standardBaudRates();

    QVariant setKavrioProperty(QString name, QVariant value) override;
    // A copy (createInstance) gets its Qt plug-in through its "interface"
    // row, as a project sets it.
    QVariant getKavrioProperty(QString name) const override;

public slots:
    void onError(QCanBusDevice::CanBusError error);
    void onFrameWritten(qint64 framesCount);

protected:
    bool openPrivate(QFlags<Plugin_Com_Port::OpenModeFlag> mode) override;
    void closePrivate() override;

private:
    void updatePropertiesState();
    void applyProperty(const QString& name, const QVariant& value);
    // A "baudrate" that is no positive whole number is refused with its
    // line and the rate before it kept.
    void applyBitRate(const QVariant& value);
    // Hands the rate to the new device: false, after one line naming the
    // rate and the back-end's reason, when a rate asked for is refused.
    bool configureBitRate(const QString& pluginName);
    // connectDevice on the new device: false, after the connection error
    // line, when it fails.
    bool connectBus();
    void onFramesReceived();
    bool connected() const;
    void announceWaitingFrames();

    PCom_CanBus_Device* canDevice;
    // The open connection, a child of the port; null while closed.
    QCanBusDevice* canBusDevice = nullptr;
    QString interfaceName;
    QString bitRate;
    // Depth of the device's own signals on the stack: a port closed from
    // inside one of them lets the device finish its call before it goes.
    int insideDeviceSignal = 0;
    bool announceQueued = false;
    // While the rate is handed over and the bus connected, an error the
    // back-end signals is only noted: the open's own line tells it.
    bool holdErrors = false;
    bool errorHeld = false;
};

#endif // PCOM_CANBUS_PORT_H

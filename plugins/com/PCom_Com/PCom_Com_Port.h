#ifndef PCOM_COM_PORT_H
#define PCOM_COM_PORT_H

#include "PCom_Port.h"

#include <QList>
#include <QSerialPort>

// A serial port as a project's "port" item: opens the "device" (a system
// port name or any path, a pty link included) at its "baudrate" and moves
// raw bytes; data bits, parity, stop bits and flow control keep
// QSerialPort's defaults.
//
// An open that fails logs one error line naming the device and the
// system's reason. A peer that goes away (the far end of a pty closed, an
// adapter pulled) closes the port with one error line naming the device,
// instead of leaving it open and repeating the read error on every pass of
// the event loop. Writes queue at most maxPendingBytes; the excess is
// refused and logged, so a stalled target does not make memory grow.
class PCom_Com_Port : public PCom_Port
{
    Q_OBJECT

public:
    static constexpr qint64 maxPendingBytes = 1024 * 1024;

    explicit PCom_Com_Port(Plugin_Com_Device* device);
    ~PCom_Com_Port() override;

    int writeRawData(const char* data, int length, unsigned int id) override;
    int writeByteStream(const char* data, int length, unsigned int id) override;
    int readRawData(char* data, int maxLength, unsigned int* id) override;
    int readByteStream(char* data, int maxLength, unsigned int* id) override;
    // The count queued; a shortfall is logged with the bytes not queued.
    int writeRawData(const char* data, int length) override;
    int writeByteStream(const char* data, int length) override;
    // The count read; -1 when nothing waits or the port is closed.
    int readRawData(char* data, int maxLength) override;
    int readByteStream(char* data, int maxLength) override;
    bool isIdBased() override;
    bool opened() const override;

    static QList<qint32> standardBaudRates();

    QVariant setKavrioProperty(QString name, QVariant value) override;
    QVariant getKavrioProperty(QString name) const override;

protected:
    bool openPrivate(QFlags<Plugin_Com_Port::OpenModeFlag> mode) override;
    void closePrivate() override;

private:
    void updatePropertiesState();
    void applyProperty(const QString& name, const QVariant& value);
    void onSerialError(QSerialPort::SerialPortError serialError);

    QSerialPort serialPort;
    // As set, so that a path reads back as written (QSerialPort shortens
    // "/dev/..." names).
    QString deviceName;
    // Set once a lost peer has been reported, until the port closes.
    bool peerLost = false;
};

#endif // PCOM_COM_PORT_H

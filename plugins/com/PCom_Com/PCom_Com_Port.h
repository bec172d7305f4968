#ifndef PCOM_COM_PORT_H
#define PCOM_COM_PORT_H

#include "PCom_PeerWriter.h"
#include "PCom_Port.h"

#include <QList>
#include <QSerialPort>

#include <memory>

// A serial port as a project's "port" item: opens the "device" (a system
// port name or any path, a pty link included) at its "baudrate" and moves
// raw bytes; data bits, parity, stop bits and flow control keep
// QSerialPort's defaults.
//
// An open that fails logs one error line naming the device and the
// system's reason. A peer that goes away (the far end of a pty closed, an
// adapter pulled) closes the port with one error line naming the device,
// instead of leaving it open and repeating the read error on every pass of
// the event loop. While open, values are written through a PCom_PeerWriter:
// each one whole or not at all, with a bounded queue, so a stalled target
// neither makes memory grow nor reads a value cut short.
class PCom_Com_Port : public PCom_Port
{
    Q_OBJECT

public:
    explicit PCom_Com_Port(Plugin_Com_Device* device);
    ~PCom_Com_Port() override;

    int writeRawData(const char* data, int length, unsigned int id) override;
    int writeByteStream(const char* data, int length, unsigned int id) override;
    int readRawData(char* data, int maxLength, unsigned int* id) override;
    int readByteStream(char* data, int maxLength, unsigned int* id) override;
    // `length` when the value is queued whole; 0 when the queue has no room
    // for it (the value is lost); -1, logged with the bytes not queued, on a
    // closed or read-only port or a failed write.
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
    // Writes to serialPort from the open until the close.
    std::unique_ptr<PCom_PeerWriter> writer;
    // As set, so that a path reads back as written (QSerialPort shortens
    // "/dev/..." names).
    QString deviceName;
    // Set once a lost peer has been reported, until the port closes.
    bool peerLost = false;
};

#endif // PCOM_COM_PORT_H

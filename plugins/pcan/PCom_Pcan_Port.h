#ifndef PCOM_PCAN_PORT_H
#define PCOM_PCAN_PORT_H

#include "PCom_FramePort.h"
#include "PeakCanReceiveReport.h"

#include <QList>
#include <QString>

#include <memory>

class PCom_Pcan_Device;
class PeakCanPortDevice;

// A PEAK PCAN channel as a project's "port" item: "device" picks the channel
// ("USBBUS1", ...), "baudrate" the bit rate (rounded up to one of the
// adapter's), "connect" opens it. Frames travel with their identifiers; all
// adapter access goes through the port's receive object, which the port owns
// and deletes with itself (its thread stops at once).
//
// A refused frame never counts as sent: writeRawData gives -1 for it, and
// writeByteStream logs what it could not send. An open that fails says why
// in one line; frames lost on receiving and changes of the bus state are
// logged at most once a second (PeakCanReceiveReport).
class PCom_Pcan_Port : public PCom_FramePort
{
    Q_OBJECT

public:
    explicit PCom_Pcan_Port(PCom_Pcan_Device* device);
    ~PCom_Pcan_Port() override;

    // One frame of at most 8 bytes: the count sent, or -1 when the frame
    // was refused (closed, bus off, a negative length, the library).
    int writeRawData(const char* data, int length, unsigned int id) override;
    // The same, returning the count sent (0 when refused) and logging the
    // bytes that were not sent.
    int writeByteStream(const char* data, int length, unsigned int id) override;
    // One frame: its data bytes (at most maxLength) and identifier; 0 for a
    // frame without data, -1 when none waits.
    int readRawData(char* data, int maxLength, unsigned int* id) override;
    int readByteStream(char* data, int maxLength, unsigned int* id) override;
    using PCom_FramePort::readByteStream;
    using PCom_FramePort::readRawData;
    using PCom_FramePort::writeByteStream;
    using PCom_FramePort::writeRawData;
    bool opened() const override;

    static QList<int> standardBaudRates();

    QVariant setKavrioProperty(QString name, QVariant value) override;
    QVariant getKavrioProperty(QString name) const override;

    // The receive object, for tests of the adapter's side.
    PeakCanPortDevice* receiver() const { return receiveDevice.get(); }

protected:
    bool openPrivate(QFlags<Plugin_Com_Port::OpenModeFlag> mode) override;
    void closePrivate() override;

private:
    void applyProperty(const QString& name, const QVariant& value);
    void applyBaudrate(const QVariant& value);
    void updatePropertiesState();

    // Before the receive object, so that it goes after it: nothing reaches
    // a report that is gone.
    PeakCanReceiveReport receiveReport;
    std::unique_ptr<PeakCanPortDevice> receiveDevice;
    // A "device" value that names no channel, kept for the open's message
    // (the channel is "NONEBUS" then); empty otherwise.
    QString unknownChannelName;
};

#endif // PCOM_PCAN_PORT_H

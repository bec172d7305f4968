#ifndef PEAKCANPORTDEVICE_H
#define PEAKCANPORTDEVICE_H

#include "PeakCanLibrary.h"
#include "PlatformEvent.h"
#include "Plugin_Com_Port.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <memory>
#include <mutex>

// One PCAN channel of a port, with the thread that receives from it. The
// thread waits on the channel's receive event, drains the library's queue
// into a pool of 1000 frame records and signals readyRead once per burst;
// the port reads the records on the GUI thread. Frames beyond the pool, and
// frames the adapter itself lost, are reported as one ReceiveOverflowError
// and one framesLost per burst; the status that ends a burst becomes an
// error code, and busStateChanged tells when that code differs from the
// previous burst's. Channel and bit rate can change only while the channel
// is closed.
//
// The thread runs only while the channel is open: open starts it, close and
// the destructor wake it and wait for its end, so a closed channel costs no
// thread and no wake-ups, and an object goes at once.
class PeakCanPortDevice : public QThread
{
    Q_OBJECT

public:
    // Error codes raised with error(); the core defines none of its own.
    // NoError is never raised: it is the bus state of a burst that ended
    // with the receive queue empty.
    static constexpr Plugin_Com_Port::Error NoError = Plugin_Com_Port::Error(0);
    static constexpr Plugin_Com_Port::Error BusPassiveError = Plugin_Com_Port::Error(10);
    static constexpr Plugin_Com_Port::Error IllegalParameterError = Plugin_Com_Port::Error(13);
    static constexpr Plugin_Com_Port::Error ReceiveOverflowError = Plugin_Com_Port::Error(14);
    static constexpr Plugin_Com_Port::Error BusLightError = Plugin_Com_Port::Error(15);
    static constexpr Plugin_Com_Port::Error BusHeavyError = Plugin_Com_Port::Error(16);
    static constexpr Plugin_Com_Port::Error BusOffError = Plugin_Com_Port::Error(17);
    static constexpr Plugin_Com_Port::Error UnknownBusError = Plugin_Com_Port::Error(18);

    // Frame records of the pool.
    static constexpr int poolSize = 1000;
    // Longest wait for the receive event before the stop flag is seen again.
    static constexpr int waitMs = 200;

    explicit PeakCanPortDevice(QObject* parent = nullptr);
    ~PeakCanPortDevice() override;

    // --- Channel ------------------------------------------------------------------
    // Opens the channel (mode: Plugin_Com_Port::OpenModeFlag; 1 opens it
    // listen-only) with the set bit rate; false when it is open already, the
    // mode is 0, the library is missing, the channel is "NONEBUS" or not
    // available, or the library refuses it. *failure, when given, gets why
    // in words for the log (empty when it was open already); the object
    // itself logs nothing about a refused open.
    bool open(int mode, QString* failure = nullptr);
    // Frames received and not yet read are dropped.
    void close();
    bool isOpen() const { return opened.load(); }
    // True when the library reports the channel available (not occupied).
    bool isChannelAvailable();

    // Ignored while open; an unknown name selects "NONEBUS".
    void setChannel(const QString& name);
    QString channelName() const;
    // Rounded up to a rate of the table; false and ignored while open.
    bool setBaudrate(int rate);
    int baudrate() const;

    // Sends one frame of at most 8 bytes under `id` (extended above 0x7FF):
    // the bytes sent, 0 when none were (closed, bus off, a negative length,
    // the library refused the frame). *refused, when given, tells a refusal
    // apart from a frame of 0 bytes sent.
    int write(const char* data, int length, unsigned int id, bool* refused = nullptr);
    // Takes the oldest received frame: its data bytes copied (at most
    // maxLength, the rest of that frame is gone) and its identifier; -1 when
    // none waits.
    int read(char* data, int maxLength, unsigned int* id);

    // --- Tables -------------------------------------------------------------------
    // Names of the channels present, in table order; only "NONEBUS" without
    // the library.
    static QStringList availableChannels();
    static QList<int> standardBaudRates();
    // The code of the first rate at or above `rate`; 1000000's above it.
    static int baudrateToCode(int rate);
    // The rate of a code; 1000000 for an unknown code.
    static int codeToBaudrate(int code);
    static int channelHandle(const QString& name);
    static QString nameOfHandle(int handle);
    // The library's text of a status (empty when it has none); returns the
    // call's result.
    static int errorText(int status, QString* text);

signals:
    void readyRead();
    void error(Plugin_Com_Port::Error errorCode);
    // After a burst that lost frames: those dropped because the pool was
    // full, and whether the adapter reported frames lost before they could
    // be read (their number it does not tell).
    void framesLost(int droppedFrames, bool adapterOverrun);
    // The bus state changed: the error code of the status that ended this
    // burst, NoError when it ended with the queue empty.
    void busStateChanged(Plugin_Com_Port::Error state);

protected:
    void run() override;

private:
    // Starts the receive thread unless it runs or there is no event to wait
    // on; stops it and waits for its end. GUI thread only.
    void startReceiving();
    void stopReceiving();
    void receiveBurst();
    // Why the channel cannot be opened, or empty when it is available.
    QString whyUnavailable();
    // NoError for the empty queue.
    static Plugin_Com_Port::Error errorOfStatus(std::uint32_t status);

    PlatformEvent receiveEvent;
    std::atomic<bool> stopRequested{false};
    // Written on the GUI thread while closed, read by the receive thread.
    std::atomic<int> channel{0};
    // Guards head and count of the pool's ring, and the bus state: records
    // [head, head + count) are received and unread (the GUI thread's to
    // take), the others free (the receive thread's to fill). The records
    // move, never the memory.
    std::mutex poolLock;
    std::unique_ptr<PeakCanFrame[]> pool;
    int head = 0;
    int count = 0;
    // Counts the closes that emptied the pool, so that a burst filling
    // records meanwhile does not publish them.
    unsigned poolGeneration = 0;
    // The state the last burst ended with; a close starts it afresh. Under
    // the same lock, so that a burst of the old connection cannot set it
    // after a close and a new open.
    Plugin_Com_Port::Error busState = NoError;
    int bitRateCode = 0x0014;
    std::atomic<bool> opened{false};
};

#endif // PEAKCANPORTDEVICE_H

#include "PeakCanPortDevice.h"

#include "PeakCanChannel.h"
#include "Plugin_Com_Device.h"

#include <algorithm>
#include <cstring>

namespace {

struct BitRate
{
    int rate;
    int code;
};

// BTR0BTR1 codes of the adapter library, slowest first.
constexpr BitRate bitRates[] = {
    {5000, 0x7F7F},   {10000, 0x672F},  {20000, 0x532F},  {33000, 0x8B2F},  {47000, 0x1414},
    {50000, 0x472F},  {83000, 0x852B},  {95000, 0xC34E},  {100000, 0x432F}, {125000, 0x031C},
    {250000, 0x011C}, {500000, 0x001C}, {800000, 0x0016}, {1000000, 0x0014}};
constexpr int fastestCode = 0x0014;
constexpr int fastestRate = 1000000;

// The dongle on the parallel port needs its hardware named.
constexpr int dongleHandle = 0x31;
constexpr int dongleHardwareType = 2;
constexpr std::uint32_t dongleIoPort = 0x378;
constexpr int dongleInterrupt = 7;

constexpr int maxFrameLength = 8;
constexpr unsigned int largestStandardId = 0x7FF;

// The adapter's bits for frames it lost before they were read.
constexpr std::uint32_t overrunBits =
    PeakCanLibrary::Status_controllerOverrun | PeakCanLibrary::Status_receiveQueueOverrun;

void logWarningOf(std::uint32_t status)
{
    QString text;
    PeakCanPortDevice::errorText(int(status), &text);
    Plugin_Com_Device::log(QvLog_Interface::Type_warning, text);
}

// A refused call in words: the library's text, or the bare status.
QString refusal(const QString& what, std::uint32_t status)
{
    QString text;
    PeakCanPortDevice::errorText(int(status), &text);
    return text.isEmpty() ? QStringLiteral("%1 (status 0x%2)").arg(what).arg(status, 0, 16)
                          : QStringLiteral("%1: %2").arg(what, text);
}

bool refuse(QString* failure, const QString& reason)
{
    if (failure)
        *failure = reason;
    return false;
}

} // namespace

PeakCanPortDevice::PeakCanPortDevice(QObject* parent)
    : QThread(parent)
    , pool(new PeakCanFrame[poolSize])
{
    PeakCanLibrary::load();
    if (!receiveEvent.isValid())
        Plugin_Com_Device::log(QvLog_Interface::Type_info, QStringLiteral("Error creating event handle."));
}

PeakCanPortDevice::~PeakCanPortDevice()
{
    close();
    stopReceiving();
    receiveEvent.close();
}

void PeakCanPortDevice::startReceiving()
{
    if (!receiveEvent.isValid() || isRunning())
        return;
    stopRequested = false;
    start(QThread::InheritPriority);
}

void PeakCanPortDevice::stopReceiving()
{
    if (!isRunning())
        return;
    stopRequested = true;
    // Wakes the wait at once rather than after its time-out.
    receiveEvent.set();
    wait();
    // A wake the thread did not take would start the next connection's
    // thread with a burst on an empty queue.
    receiveEvent.wait(0);
}

bool PeakCanPortDevice::open(int mode, QString* failure)
{
    if (failure)
        failure->clear();
    if (isOpen())
        return false;
    if (mode == 0)
        return refuse(failure, QStringLiteral("no open mode"));
    PeakCanLibrary::load();
    if (PeakCanLibrary::isMissing())
        return refuse(failure, QStringLiteral("the adapter library could not be loaded"));
    const int handle = channel.load();
    if (mode == Plugin_Com_Port::OpenModeFlag_read) {
        if (PeakCanLibrary::setValue(handle, PeakCanLibrary::Parameter_listenOnly, 1) != PeakCanLibrary::Status_ok)
            Plugin_Com_Device::log(QvLog_Interface::Type_info, QStringLiteral("Error setting up the read only mode"));
    } else {
        const QString reason = whyUnavailable();
        if (!reason.isEmpty())
            return refuse(failure, reason);
    }
    if (handle == 0)
        return refuse(failure, QStringLiteral("no channel chosen"));
    const std::uint32_t result =
        handle == dongleHandle
            ? PeakCanLibrary::initialize(handle, bitRateCode, dongleHardwareType, dongleIoPort, dongleInterrupt)
            : PeakCanLibrary::initialize(handle, bitRateCode, 0, 0, 0);
    if (result != PeakCanLibrary::Status_ok)
        return refuse(failure, refusal(QStringLiteral("the adapter refused it"), result));
    opened = true;
    // Before the library has the event: a frame it signals at once is read
    // as soon as the thread runs.
    startReceiving();

    if (PeakCanLibrary::setValue(handle, PeakCanLibrary::Parameter_receiveEvent, std::uint32_t(receiveEvent.handle()))
        == PeakCanLibrary::Status_ok)
        Plugin_Com_Device::log(QvLog_Interface::Type_info, QStringLiteral("Event setup in PCAN"));
    else
        Plugin_Com_Device::log(QvLog_Interface::Type_info, QStringLiteral("Error setting up the event in PCAN"));
    if (PeakCanLibrary::setValue(handle, PeakCanLibrary::Parameter_busOffAutoReset, 1) != PeakCanLibrary::Status_ok)
        Plugin_Com_Device::log(QvLog_Interface::Type_info,
                               QStringLiteral("Error setting up the BUS OFF auto reset mode"));
    std::uint32_t status =
        PeakCanLibrary::filterMessages(handle, 0, largestStandardId, PeakCanLibrary::FilterMode_standard);
    if (status != PeakCanLibrary::Status_ok)
        logWarningOf(status);
    status = PeakCanLibrary::setValue(handle, PeakCanLibrary::Parameter_messageFilter, PeakCanLibrary::Filter_open);
    if (status != PeakCanLibrary::Status_ok)
        logWarningOf(status);
    status = PeakCanLibrary::setValue(handle, PeakCanLibrary::Parameter_busOffAutoReset, 1);
    if (status != PeakCanLibrary::Status_ok)
        logWarningOf(status);
    return true;
}

void PeakCanPortDevice::close()
{
    if (!isOpen())
        return;
    // Cleared first: a burst that meets the channel gone then ends without
    // reporting the library's complaint as a bus error.
    opened = false;
    PeakCanLibrary::uninitialize(channel.load());
    {
        // Frames not yet read go with the connection, so that a closed port
        // has nothing to read and a reopened one starts afresh.
        std::lock_guard<std::mutex> locker(poolLock);
        head = 0;
        count = 0;
        ++poolGeneration;
        busState = NoError;
    }
    // A closed channel signals nothing: its thread would only wake to time
    // out.
    stopReceiving();
}

bool PeakCanPortDevice::isChannelAvailable()
{
    return whyUnavailable().isEmpty();
}

QString PeakCanPortDevice::whyUnavailable()
{
    const int handle = channel.load();
    if (handle == 0)
        return QStringLiteral("no channel chosen");
    PeakCanLibrary::load();
    if (PeakCanLibrary::isMissing())
        return QStringLiteral("the adapter library could not be loaded");
    std::uint32_t value = 0;
    const std::uint32_t status = PeakCanLibrary::getValue(handle, PeakCanLibrary::Parameter_channelCondition, &value);
    if (status != PeakCanLibrary::Status_ok)
        return refusal(QStringLiteral("the adapter does not tell the channel's state"), status);
    switch (value) {
    case PeakCanLibrary::Condition_available:
        return QString();
    case PeakCanLibrary::Condition_occupied:
        return QStringLiteral("channel in use by another application");
    case 0:
        return QStringLiteral("channel not present");
    default:
        return QStringLiteral("channel not available (condition %1)").arg(value);
    }
}

void PeakCanPortDevice::setChannel(const QString& name)
{
    if (isOpen())
        return;
    channel = channelHandle(name);
}

QString PeakCanPortDevice::channelName() const
{
    return nameOfHandle(channel.load());
}

bool PeakCanPortDevice::setBaudrate(int rate)
{
    if (isOpen())
        return false;
    bitRateCode = baudrateToCode(rate);
    return true;
}

int PeakCanPortDevice::baudrate() const
{
    return codeToBaudrate(bitRateCode);
}

int PeakCanPortDevice::write(const char* data, int length, unsigned int id, bool* refused)
{
    if (refused)
        *refused = true;
    if (!isOpen() || length < 0 || (!data && length > 0))
        return 0;
    const int handle = channel.load();
    // Bus off is a bit of the status's low byte.
    if ((PeakCanLibrary::getStatus(handle) & 0xFF) & PeakCanLibrary::Status_busOff)
        return 0;
    PeakCanMessage message{};
    message.id = id;
    // An identifier beyond the standard range only exists as an extended one.
    message.type = id > largestStandardId ? PeakCanLibrary::MessageType_extended : PeakCanLibrary::MessageType_standard;
    const int frameLength = std::min(length, maxFrameLength);
    message.length = std::uint8_t(frameLength);
    if (frameLength > 0)
        std::memcpy(message.data, data, size_t(frameLength));
    if (PeakCanLibrary::write(handle, &message) != PeakCanLibrary::Status_ok)
        return 0;
    if (refused)
        *refused = false;
    return frameLength;
}

int PeakCanPortDevice::read(char* data, int maxLength, unsigned int* id)
{
    std::lock_guard<std::mutex> locker(poolLock);
    if (count == 0)
        return -1;
    const PeakCanFrame& frame = pool[head];
    // The length byte comes from the bus; the record holds 8 data bytes.
    const int frameLength = std::min<int>(frame.message.length, maxFrameLength);
    const int copied = data ? std::clamp(frameLength, 0, std::max(maxLength, 0)) : 0;
    if (copied > 0)
        std::memcpy(data, frame.message.data, size_t(copied));
    if (id)
        *id = frame.message.id;
    head = (head + 1) % poolSize;
    --count;
    return copied;
}

QStringList PeakCanPortDevice::availableChannels()
{
    const QVector<PeakCanChannel>& table = PeakCanChannel::table();
    PeakCanLibrary::load();
    if (PeakCanLibrary::isMissing())
        return {table.first().name};
    QStringList names;
    for (const PeakCanChannel& row : table) {
        std::uint32_t value = 0;
        if (PeakCanLibrary::getValue(row.handle, PeakCanLibrary::Parameter_channelCondition, &value)
                == PeakCanLibrary::Status_ok
            && (value == PeakCanLibrary::Condition_available || value == PeakCanLibrary::Condition_occupied))
            names.append(row.name);
    }
    return names;
}

QList<int> PeakCanPortDevice::standardBaudRates()
{
    QList<int> rates;
    for (const BitRate& row : bitRates)
        rates.append(row.rate);
    return rates;
}

int PeakCanPortDevice::baudrateToCode(int rate)
{
    for (const BitRate& row : bitRates) {
        if (row.rate >= rate)
            return row.code;
    }
    return fastestCode;
}

int PeakCanPortDevice::codeToBaudrate(int code)
{
    for (const BitRate& row : bitRates) {
        if (row.code == code)
            return row.rate;
    }
    return fastestRate;
}

int PeakCanPortDevice::channelHandle(const QString& name)
{
    return PeakCanChannel::handleOfName(name);
}

QString PeakCanPortDevice::nameOfHandle(int handle)
{
    return PeakCanChannel::nameOfHandle(handle);
}

int PeakCanPortDevice::errorText(int status, QString* text)
{
    return int(PeakCanLibrary::errorText(std::uint32_t(status), text));
}

void PeakCanPortDevice::run()
{
    while (!stopRequested.load()) {
        if (!receiveEvent.wait(waitMs))
            continue;
        // The wake of the destructor, or a frame signalled just before the
        // channel closed: nothing to read then.
        if (stopRequested.load() || !isOpen())
            continue;
        receiveBurst();
    }
}

void PeakCanPortDevice::receiveBurst()
{
    bool stored = false;
    int droppedFrames = 0;
    std::uint32_t status = PeakCanLibrary::Status_ok;
    const int handle = channel.load();
    PeakCanFrame discarded;
    unsigned burstGeneration;
    {
        std::lock_guard<std::mutex> locker(poolLock);
        burstGeneration = poolGeneration;
    }
    while (!stopRequested.load()) {
        // The free records after the received ones belong to this thread
        // until they are published: the library fills them in place and one
        // lock publishes them together. Hot path: nothing is allocated.
        int tail;
        int room;
        {
            std::lock_guard<std::mutex> locker(poolLock);
            if (burstGeneration != poolGeneration)
                return;
            tail = (head + count) % poolSize;
            room = poolSize - count;
        }
        int filled = 0;
        while (filled < room) {
            PeakCanFrame& record = pool[(tail + filled) % poolSize];
            status = PeakCanLibrary::read(handle, &record.message, &record.timestamp);
            if (status != PeakCanLibrary::Status_ok)
                break;
            ++filled;
        }
        if (filled > 0) {
            std::lock_guard<std::mutex> locker(poolLock);
            // A close meanwhile emptied the pool: these frames came with the
            // old connection and are not published at records now counted
            // from the start.
            if (burstGeneration != poolGeneration)
                return;
            count += filled;
            stored = true;
        }
        if (status != PeakCanLibrary::Status_ok)
            break;
        if (room == 0) {
            // The pool is full: the frame is read and dropped, and reading
            // goes on until the library's queue is empty.
            status = PeakCanLibrary::read(handle, &discarded.message, &discarded.timestamp);
            if (status != PeakCanLibrary::Status_ok)
                break;
            ++droppedFrames;
        }
    }
    if (stopRequested.load() || !isOpen())
        return;
    // Frames the adapter lost come as bits beside the status that ended
    // the burst; the rest of that status is the bus's.
    const bool adapterOverrun = (status & overrunBits) != 0;
    status &= ~overrunBits;
    const Plugin_Com_Port::Error state = errorOfStatus(status);
    Plugin_Com_Port::Error previousState;
    {
        std::lock_guard<std::mutex> locker(poolLock);
        // A close meanwhile ended the connection this burst read from.
        if (burstGeneration != poolGeneration)
            return;
        previousState = busState;
        busState = state;
    }
    if (stored)
        emit readyRead();
    if (droppedFrames > 0 || adapterOverrun) {
        emit framesLost(droppedFrames, adapterOverrun);
        emit error(ReceiveOverflowError);
    }
    if (state != NoError)
        emit error(state);
    if (previousState != state)
        emit busStateChanged(state);
}

Plugin_Com_Port::Error PeakCanPortDevice::errorOfStatus(std::uint32_t status)
{
    switch (status) {
    case PeakCanLibrary::Status_receiveQueueEmpty:
    // Only overrun bits: nothing else to tell.
    case PeakCanLibrary::Status_ok:
        return NoError;
    case PeakCanLibrary::Status_busLight:
        return BusLightError;
    case PeakCanLibrary::Status_busHeavy:
        return BusHeavyError;
    case PeakCanLibrary::Status_busOff:
        return BusOffError;
    case PeakCanLibrary::Status_illegalParameterValue:
        return IllegalParameterError;
    case PeakCanLibrary::Status_busPassive:
        return BusPassiveError;
    default:
        return UnknownBusError;
    }
}

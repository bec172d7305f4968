#ifndef PEAKCANLIBRARY_H
#define PEAKCANLIBRARY_H

#include <QString>

#include <cstdint>
#include <mutex>

// One CAN frame as the adapter library passes it (its TPCANMsg): identifier,
// message type, data length and 8 data bytes, then 2 bytes of padding.
struct PeakCanMessage
{
    std::uint32_t id;
    std::uint8_t type;
    std::uint8_t length;
    std::uint8_t data[8];
};

// When the adapter received a frame (its TPCANTimestamp).
struct PeakCanTimestamp
{
    std::uint32_t millis;
    std::uint16_t millisOverflow;
    std::uint16_t micros;
};

// One received frame as CAN_Read fills it: the message, then its time stamp.
struct PeakCanFrame
{
    PeakCanMessage message;
    PeakCanTimestamp timestamp;
};
static_assert(sizeof(PeakCanMessage) == 16, "the library's message record is 16 bytes");
static_assert(sizeof(PeakCanFrame) == 24, "a received frame is 24 bytes");

// The run-time binding to the PCAN adapter library: loaded once per process
// by the platform layer's name, never unloaded. Every call goes through one
// process-wide lock, whichever channel or thread makes it. When the library
// is missing, or lacks one of the ten entry points, the binding is "missing":
// no entry point is ever called and each call answers `unavailable`.
class PeakCanLibrary
{
public:
    // Statuses the workbench tells apart.
    enum Status : std::uint32_t
    {
        Status_ok = 0x0,
        // The adapter lost received frames: its CAN controller, or its
        // receive queue, was read too late. Either bit may come with the
        // status that ends a read.
        Status_controllerOverrun = 0x2,
        Status_busLight = 0x4,
        Status_busHeavy = 0x8,
        Status_busOff = 0x10,
        Status_receiveQueueEmpty = 0x20,
        Status_receiveQueueOverrun = 0x40,
        Status_illegalParameterValue = 0x8000,
        Status_busPassive = 0x40000,
        // Not a status of the library: what every call answers while the
        // binding is missing.
        Status_unavailable = 0xFFFFFFFFu
    };
    // Parameters of CAN_GetValue and CAN_SetValue.
    enum Parameter : std::uint8_t
    {
        Parameter_receiveEvent = 3,
        Parameter_messageFilter = 4,
        Parameter_busOffAutoReset = 7,
        Parameter_listenOnly = 8,
        Parameter_channelCondition = 13
    };
    enum : std::uint32_t
    {
        // Values of Parameter_channelCondition.
        Condition_available = 1,
        Condition_occupied = 2,
        // Value of Parameter_messageFilter.
        Filter_open = 1
    };
    enum : std::uint8_t
    {
        MessageType_standard = 0x00,
        MessageType_extended = 0x02,
        FilterMode_standard = 0
    };

    // Loads the library and resolves the ten entry points, once; later calls
    // do nothing. When it cannot be used, "Can't load PCANBasic.dll" is
    // logged (once) and the binding is missing from then on.
    static void load();
    // True when the library, or one of its entry points, was not found.
    static bool isMissing();

    // The entry points, each under the process-wide lock; channels are
    // passed by their low byte.
    static std::uint32_t initialize(int channel, int bitRateCode, int hardwareType, std::uint32_t ioPort,
                                    int interrupt);
    static std::uint32_t uninitialize(int channel);
    static std::uint32_t reset(int channel);
    static std::uint32_t getStatus(int channel);
    static std::uint32_t read(int channel, PeakCanMessage* message, PeakCanTimestamp* timestamp);
    static std::uint32_t write(int channel, PeakCanMessage* message);
    static std::uint32_t filterMessages(int channel, std::uint32_t fromId, std::uint32_t toId, int mode);
    // A 4-byte value.
    static std::uint32_t getValue(int channel, Parameter parameter, std::uint32_t* value);
    static std::uint32_t setValue(int channel, Parameter parameter, std::uint32_t value);
    // The library's text of a status in its default language; empty when
    // there is none.
    static std::uint32_t errorText(std::uint32_t status, QString* text);

private:
    static std::mutex& lock();
};

#endif // PEAKCANLIBRARY_H

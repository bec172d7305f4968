#ifndef PCANSTANDIN_H
#define PCANSTANDIN_H

// The test-only stand-in for the PCAN adapter library "PCANBasic": the ten C
// entry points the PCAN plug-in binds, over a virtual adapter that lives in
// the process. A frame written on one initialised channel reaches every
// other initialised channel and signals its receive event. Each channel's
// receive queue holds a bounded number of frames, as an adapter's does:
// frames beyond it are lost, and the read that next finds the queue empty
// adds the receive-queue overrun bit to its status, once. The functions
// named PcanStandIn_* exist only here: a test picks the channels present,
// injects frames or a status, forces a call's result and reads back what the
// plug-in did.

#include <cstdint>

#if defined(PCANSTANDIN_BUILD)
#define PCANSTANDIN_API extern "C" __attribute__((visibility("default")))
#else
#define PCANSTANDIN_API extern "C"
#endif

// One CAN frame as the adapter library passes it: identifier, message type
// (0 standard, 0x02 extended), data length and 8 data bytes.
struct PcanStandInMessage
{
    std::uint32_t id;
    std::uint8_t type;
    std::uint8_t length;
    std::uint8_t data[8];
};
// When the adapter received it.
struct PcanStandInTimestamp
{
    std::uint32_t millis;
    std::uint16_t millisOverflow;
    std::uint16_t micros;
};
static_assert(sizeof(PcanStandInMessage) + sizeof(PcanStandInTimestamp) == 24,
              "the library fills 24 bytes per received frame");

// Statuses and parameters the plug-in relies on.
enum : std::uint32_t
{
    PcanStandIn_ok = 0x0,
    // The adapter's CAN controller was read too late (frames lost).
    PcanStandIn_controllerOverrun = 0x2,
    PcanStandIn_busLight = 0x4,
    PcanStandIn_busHeavy = 0x8,
    PcanStandIn_busOff = 0x10,
    PcanStandIn_receiveQueueEmpty = 0x20,
    // The receive queue was full when frames came (frames lost).
    PcanStandIn_receiveQueueOverrun = 0x40,
    PcanStandIn_illegalParameterValue = 0x8000,
    PcanStandIn_busPassive = 0x40000,
    // A channel used before CAN_Initialize, or twice initialised.
    PcanStandIn_notInitialised = 0x4000000,
    PcanStandIn_illegalParameterType = 0x4000
};
// Frames a channel's receive queue holds unless a test sets otherwise.
constexpr int PcanStandIn_defaultQueueCapacity = 32768;
enum : std::uint8_t
{
    PcanStandIn_receiveEvent = 3,
    PcanStandIn_messageFilter = 4,
    PcanStandIn_busOffAutoReset = 7,
    PcanStandIn_listenOnly = 8,
    PcanStandIn_channelCondition = 13
};

// Forgets every channel, forced result and recorded call.
PCANSTANDIN_API void PcanStandIn_Reset();
// The channel's condition as CAN_GetValue(13) reports it: 0 absent (the
// default), 1 available, 2 occupied.
PCANSTANDIN_API void PcanStandIn_SetCondition(std::uint16_t channel, std::uint32_t condition);
// Queues `count` frames for an initialised channel as if they came from the
// bus (those beyond the queue's room are lost), then signals its receive
// event once. False when it is not initialised.
PCANSTANDIN_API bool PcanStandIn_Inject(std::uint16_t channel, const PcanStandInMessage* messages, int count);
// The status CAN_Read gives on an empty queue (0x20 by default) and the one
// CAN_GetStatus gives (0 by default); signals the receive event when
// `signal` is set.
PCANSTANDIN_API void PcanStandIn_SetStatus(std::uint16_t channel, std::uint32_t readEndStatus, std::uint32_t busStatus,
                                           bool signal);
// The frames the channel's receive queue holds from now on (frames queued
// already stay); PcanStandIn_Reset brings back the default.
PCANSTANDIN_API void PcanStandIn_SetQueueCapacity(std::uint16_t channel, int capacity);
// Makes every later call of the named entry point (for CAN_SetValue and
// CAN_GetValue: with that parameter; else `parameter` is ignored) return
// `status` and do nothing else; 0 takes the rule back.
PCANSTANDIN_API void PcanStandIn_ForceResult(const char* function, int parameter, std::uint32_t status);
// The calls so far, one per line ("CAN_SetValue 0x51 3"), CAN_GetValue of
// the channel condition left out; copies at most size-1 characters and
// returns the full length.
PCANSTANDIN_API int PcanStandIn_Calls(char* buffer, int size);
PCANSTANDIN_API void PcanStandIn_ClearCalls();
// Frames CAN_Write took on the channel, oldest first; false past the end.
PCANSTANDIN_API int PcanStandIn_WrittenCount(std::uint16_t channel);
PCANSTANDIN_API bool PcanStandIn_Written(std::uint16_t channel, int index, PcanStandInMessage* message);
// The arguments of the channel's last CAN_Initialize: bit-rate code,
// hardware type, I/O port, interrupt; false when it was never initialised.
PCANSTANDIN_API bool PcanStandIn_InitArguments(std::uint16_t channel, std::uint32_t arguments[4]);
// Whether the channel is initialised, and whether listen-only is set.
PCANSTANDIN_API bool PcanStandIn_IsInitialised(std::uint16_t channel);
PCANSTANDIN_API bool PcanStandIn_IsListenOnly(std::uint16_t channel);
// Frames waiting in the channel's receive queue.
PCANSTANDIN_API int PcanStandIn_Queued(std::uint16_t channel);
// How many reads of the channel found its queue empty, so ended a burst:
// a test waits for it to learn that a status it set has been read.
PCANSTANDIN_API int PcanStandIn_BurstEnds(std::uint16_t channel);

#endif // PCANSTANDIN_H

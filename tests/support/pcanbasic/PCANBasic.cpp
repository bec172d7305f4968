// The stand-in for the PCAN adapter library: a virtual adapter in the
// process, reached through the library's ten C entry points. Every entry
// point takes one lock, so the plug-in's receive threads and a test may call
// in at the same time.
#include "PcanStandIn.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

namespace {

// One entry of a receive queue: CAN_Read hands both halves out together.
struct Frame
{
    PcanStandInMessage message;
    PcanStandInTimestamp timestamp;
};

// The state of one virtual channel. CAN_Uninitialize clears only what belongs to a session; the
// written frames, last arguments, statuses and burst count stay until PcanStandIn_Reset.
struct Channel
{
    // CAN_Initialize needs 1 here and sets 2; CAN_Uninitialize puts 1 back.
    std::uint32_t condition = 0;
    bool initialised = false;
    std::uint32_t initArguments[4] = {0, 0, 0, 0};
    // Stays true after CAN_Uninitialize, so a test can still read the arguments of a closed
    // channel.
    bool everInitialised = false;
    bool listenOnly = false;
    // Belongs to the caller and is never closed here; a negative value means nobody is to be
    // woken.
    int eventDescriptor = -1;
    std::uint32_t readEndStatus = PcanStandIn_receiveQueueEmpty;
    std::uint32_t busStatus = PcanStandIn_ok;
    std::deque<Frame> received;
    // Frames beyond the queue's room are lost, and the next read that finds
    // the queue empty says so, once.
    size_t queueCapacity = PcanStandIn_defaultQueueCapacity;
    bool queueOverrun = false;
    std::vector<PcanStandInMessage> written;
    // Reads that found the queue empty: each ends a receive burst.
    int burstEnds = 0;
};

// Everything the entry points share. Hold the lock for any access to the other members; the
// helpers below do not take it themselves, and it is not recursive.
struct Adapter
{
    std::mutex lock;
    // Indexed by a handle's low byte, the only part the library looks at.
    std::array<Channel, 256> channels;
    // Keyed by function name and parameter number, with -1 for calls that are not told apart by
    // parameter.
    std::map<std::pair<std::string, int>, std::uint32_t> forced;
    std::string calls;
    // A counter and not real time: it moves by one for each frame written or injected, so
    // timestamps are repeatable. A value of 2500 is stamped as 2 ms and 500 µs.
    std::uint32_t clockMicros = 0;
};

Adapter& adapter()
{
    // C++ guarantees that a local static is constructed once, even if several threads make the
    // first call together.
    static Adapter instance;
    return instance;
}

void record(Adapter& state, const char* text)
{
    state.calls += text;
    state.calls += '\n';
}

// The forced result of a call, if a test set one.
bool forcedResult(Adapter& state, const char* function, int parameter, std::uint32_t* status)
{
    if (state.forced.empty())
        return false;
    // A rule for the exact parameter wins over the -1 rule, which covers all the others. When
    // neither exists, status is left unwritten, so callers may read it only after a true result.
    auto found = state.forced.find({function, parameter});
    if (found == state.forced.end())
        found = state.forced.find({function, -1});
    if (found == state.forced.end())
        return false;
    *status = found->second;
    return true;
}

// A frame from the bus into the channel's receive queue, while it has room.
void enqueue(Channel& channel, const Frame& frame)
{
    if (channel.received.size() >= channel.queueCapacity) {
        channel.queueOverrun = true;
        return;
    }
    channel.received.push_back(frame);
}

// Wakes the reader of a channel. Eight bytes holding 1 is the form an eventfd takes; it adds them
// to its counter, so several signals before a read merge into one wake-up. The result of the write
// is ignored: the frames are in the queue either way.
void signal(const Channel& channel)
{
    if (channel.eventDescriptor < 0)
        return;
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(channel.eventDescriptor, &one, sizeof one);
}

// A channel handle as the library takes it: only its low byte counts.
std::uint16_t key(std::uint16_t channel)
{
    // Handles 0x51 and 0x451 both give 0x51. The mask also keeps the result within the 256
    // channels.
    return std::uint16_t(channel & 0xFF);
}

} // namespace

// Unmangled names with default visibility let a program that loads the library at run time find
// the entry points by name.
#define PCAN_ENTRY extern "C" __attribute__((visibility("default")))

// Follows the order used by most entry points here: record the call, return a forced result if
// there is one, and only then look at the channel. A forced failure therefore appears in the
// record but changes no state.
PCAN_ENTRY std::uint32_t CAN_Initialize(std::uint16_t channel, std::uint16_t bitRateCode, std::uint8_t hardwareType,
                                        std::uint32_t ioPort, std::uint16_t interrupt)
{
    Adapter& state = adapter();
    std::lock_guard<std::mutex> guard(state.lock);
    char text[96];
    std::snprintf(text, sizeof text, "CAN_Initialize 0x%X 0x%X %u 0x%X %u", channel, bitRateCode, hardwareType, ioPort,
                  interrupt);
    record(state, text);
    std::uint32_t status;
    if (forcedResult(state, "CAN_Initialize", -1, &status))
        return status;
    Channel& entry = state.channels[key(channel)];
    // An absent channel, an occupied one and a second initialisation all get the same status. The
    // stored arguments change only on success.
    if (entry.condition != 1 || entry.initialised)
        return PcanStandIn_notInitialised;
    entry.initialised = true;
    entry.everInitialised = true;
    entry.initArguments[0] = bitRateCode;
    entry.initArguments[1] = hardwareType;
    entry.initArguments[2] = ioPort;
    entry.initArguments[3] = interrupt;
    // From now on a condition query reports the channel as occupied.
    entry.condition = 2;
    return PcanStandIn_ok;
}

// Ends a session and makes the channel available again. Listen-only goes too, so it must be set
// anew before the next CAN_Initialize.
PCAN_ENTRY std::uint32_t CAN_Uninitialize(std::uint16_t channel)
{
    Adapter& state = adapter();
    std::lock_guard<std::mutex> guard(state.lock);
    char text[64];
    std::snprintf(text, sizeof text, "CAN_Uninitialize 0x%X", channel);
    record(state, text);
    std::uint32_t status;
    if (forcedResult(state, "CAN_Uninitialize", -1, &status))
        return status;
    Channel& entry = state.channels[key(channel)];
    if (!entry.initialised)
        return PcanStandIn_notInitialised;
    entry.initialised = false;
    entry.condition = 1;
    entry.listenOnly = false;
    // Forgotten, so that no later frame writes to a descriptor the caller may have closed by then.
    entry.eventDescriptor = -1;
    entry.received.clear();
    entry.queueOverrun = false;
    return PcanStandIn_ok;
}

#if !defined(PCANSTANDIN_LEAVE_OUT_RESET)
// Empties the receive queue and leaves the session, its event and its settings in place. Defining
// the macro above removes the symbol from the library, so a lookup by name fails.
PCAN_ENTRY std::uint32_t CAN_Reset(std::uint16_t channel)
{
    Adapter& state = adapter();
    std::lock_guard<std::mutex> guard(state.lock);
    char text[64];
    std::snprintf(text, sizeof text, "CAN_Reset 0x%X", channel);
    record(state, text);
    Channel& entry = state.channels[key(channel)];
    if (!entry.initialised)
        return PcanStandIn_notInitialised;
    entry.received.clear();
    return PcanStandIn_ok;
}
#endif

// Reports the status a test set with PcanStandIn_SetStatus. Calls to it are not put in the call
// record.
PCAN_ENTRY std::uint32_t CAN_GetStatus(std::uint16_t channel)
{
    Adapter& state = adapter();
    std::lock_guard<std::mutex> guard(state.lock);
    std::uint32_t status;
    if (forcedResult(state, "CAN_GetStatus", -1, &status))
        return status;
    Channel& entry = state.channels[key(channel)];
    return entry.initialised ? entry.busStatus : PcanStandIn_notInitialised;
}

// Takes one frame per call. A reader repeats it until the status is no longer ok, since one signal
// may stand for many frames.
PCAN_ENTRY std::uint32_t CAN_Read(std::uint16_t channel, PcanStandInMessage* message, PcanStandInTimestamp* timestamp)
{
    Adapter& state = adapter();
    std::lock_guard<std::mutex> guard(state.lock);
    Channel& entry = state.channels[key(channel)];
    if (!entry.initialised)
        return PcanStandIn_notInitialised;
    if (entry.received.empty()) {
        // With the default end status, the first empty read after a loss gives 0x20 | 0x40 = 0x60,
        // and the next gives 0x20 again.
        const std::uint32_t overrun = entry.queueOverrun ? std::uint32_t(PcanStandIn_receiveQueueOverrun) : 0u;
        entry.queueOverrun = false;
        ++entry.burstEnds;
        return entry.readEndStatus | overrun;
    }
    // Either pointer may be null; the frame leaves the queue all the same.
    if (message)
        *message = entry.received.front().message;
    if (timestamp)
        *timestamp = entry.received.front().timestamp;
    entry.received.pop_front();
    return PcanStandIn_ok;
}

// Records the frame for the test and then copies it to the other initialised channels, under one
// hold of the lock, so all receivers see writes in the same order.
PCAN_ENTRY std::uint32_t CAN_Write(std::uint16_t channel, PcanStandInMessage* message)
{
    Adapter& state = adapter();
    std::lock_guard<std::mutex> guard(state.lock);
    std::uint32_t status;
    if (forcedResult(state, "CAN_Write", -1, &status))
        return status;
    Channel& entry = state.channels[key(channel)];
    if (!entry.initialised)
        return PcanStandIn_notInitialised;
    if (!message || message->length > 8)
        return PcanStandIn_illegalParameterValue;
    // Counted as written even when no other channel is there to receive it.
    entry.written.push_back(*message);
    // On the bus: every other initialised channel receives it.
    for (size_t handle = 0; handle < state.channels.size(); ++handle) {
        Channel& other = state.channels[handle];
        // The sender gets no echo of its own frame.
        if (handle == key(channel) || !other.initialised)
            continue;
        Frame frame{*message, {state.clockMicros / 1000, 0, std::uint16_t(state.clockMicros % 1000)}};
        enqueue(other, frame);
        // Signals even if the full queue dropped the frame.
        signal(other);
    }
    // Advanced after the loop, so all receivers of one frame get the same timestamp.
    ++state.clockMicros;
    return PcanStandIn_ok;
}

// The range and mode only reach the call record; enqueue() filters nothing, so a test checks the
// filter by the recorded call.
PCAN_ENTRY std::uint32_t CAN_FilterMessages(std::uint16_t channel, std::uint32_t fromId, std::uint32_t toId,
                                            std::uint8_t mode)
{
    Adapter& state = adapter();
    std::lock_guard<std::mutex> guard(state.lock);
    char text[96];
    std::snprintf(text, sizeof text, "CAN_FilterMessages 0x%X 0x%X 0x%X %u", channel, fromId, toId, mode);
    record(state, text);
    std::uint32_t status;
    if (forcedResult(state, "CAN_FilterMessages", -1, &status))
        return status;
    return state.channels[key(channel)].initialised ? PcanStandIn_ok : PcanStandIn_notInitialised;
}

PCAN_ENTRY std::uint32_t CAN_GetValue(std::uint16_t channel, std::uint8_t parameter, void* buffer, std::uint32_t length)
{
    Adapter& state = adapter();
    std::lock_guard<std::mutex> guard(state.lock);
    if (parameter != PcanStandIn_channelCondition) {
        char text[64];
        std::snprintf(text, sizeof text, "CAN_GetValue 0x%X %u", channel, parameter);
        record(state, text);
    }
    std::uint32_t status;
    if (forcedResult(state, "CAN_GetValue", parameter, &status))
        return status;
    // A longer buffer is accepted here, but only its first four bytes are filled.
    if (!buffer || length < 4)
        return PcanStandIn_illegalParameterValue;
    if (parameter != PcanStandIn_channelCondition)
        return PcanStandIn_illegalParameterType;
    // Answers for uninitialised channels too, so a caller can look for available ones before
    // opening any.
    const std::uint32_t condition = state.channels[key(channel)].condition;
    std::memcpy(buffer, &condition, 4);
    return PcanStandIn_ok;
}

PCAN_ENTRY std::uint32_t CAN_SetValue(std::uint16_t channel, std::uint8_t parameter, void* buffer, std::uint32_t length)
{
    Adapter& state = adapter();
    std::lock_guard<std::mutex> guard(state.lock);
    char text[64];
    std::snprintf(text, sizeof text, "CAN_SetValue 0x%X %u", channel, parameter);
    record(state, text);
    std::uint32_t status;
    if (forcedResult(state, "CAN_SetValue", parameter, &status))
        return status;
    // Unlike CAN_GetValue, the length must be exactly four.
    if (!buffer || length != 4)
        return PcanStandIn_illegalParameterValue;
    std::uint32_t value;
    // Copied bytewise because a void pointer promises no alignment for a 32-bit read.
    std::memcpy(&value, buffer, 4);
    Channel& entry = state.channels[key(channel)];
    switch (parameter) {
    case PcanStandIn_listenOnly:
        // Set before the channel is initialised.
        entry.listenOnly = value != 0;
        return PcanStandIn_ok;
    // Accepted only within a session, as CAN_Uninitialize drops the descriptor.
    case PcanStandIn_receiveEvent:
        if (!entry.initialised)
            return PcanStandIn_notInitialised;
        // 0xFFFFFFFF becomes -1 here, which turns signalling off.
        entry.eventDescriptor = int(value);
        return PcanStandIn_ok;
    // Accepted on an initialised channel but without effect: the value is not stored.
    case PcanStandIn_messageFilter:
    case PcanStandIn_busOffAutoReset:
        return entry.initialised ? PcanStandIn_ok : PcanStandIn_notInitialised;
    default:
        return PcanStandIn_illegalParameterType;
    }
}

PCAN_ENTRY std::uint32_t CAN_GetErrorText(std::uint32_t status, std::uint16_t language, char* buffer)
{
    if (!buffer)
        return PcanStandIn_illegalParameterValue;
    // The library's buffers hold 256 characters.
    std::snprintf(buffer, 256, "stand-in status 0x%X (language %u)", status, language);
    return PcanStandIn_ok;
}

// --- Test-only entry points -------------------------------------------------

void PcanStandIn_Reset()
{
    Adapter& state = adapter();
    std::lock_guard<std::mutex> guard(state.lock);
    // Every channel is absent again, so a test must call PcanStandIn_SetCondition before the next
    // CAN_Initialize. The clock is not set back, so timestamps run on.
    state.channels.fill(Channel());
    state.forced.clear();
    state.calls.clear();
}

// Changes only the reported condition; a session already open stays open.
void PcanStandIn_SetCondition(std::uint16_t channel, std::uint32_t condition)
{
    Adapter& state = adapter();
    std::lock_guard<std::mutex> guard(state.lock);
    state.channels[key(channel)].condition = condition;
}

// Unlike CAN_Write, this reaches the one channel only, adds nothing to its written frames and does
// not check the length.
bool PcanStandIn_Inject(std::uint16_t channel, const PcanStandInMessage* messages, int count)
{
    Adapter& state = adapter();
    std::lock_guard<std::mutex> guard(state.lock);
    Channel& entry = state.channels[key(channel)];
    if (!entry.initialised)
        return false;
    for (int index = 0; index < count; ++index) {
        // Each frame gets its own microsecond: three frames from clock 999 are stamped 0 ms 999
        // µs, 1 ms 0 µs and 1 ms 1 µs. Frames that find no room use up a tick too.
        enqueue(entry,
                Frame{messages[index], {state.clockMicros / 1000, 0, std::uint16_t(state.clockMicros % 1000)}});
        ++state.clockMicros;
    }
    signal(entry);
    return true;
}

// Both statuses hold for every later call until set again or reset; CAN_Uninitialize does not
// restore the defaults.
void PcanStandIn_SetStatus(std::uint16_t channel, std::uint32_t readEndStatus, std::uint32_t busStatus, bool signalEvent)
{
    Adapter& state = adapter();
    std::lock_guard<std::mutex> guard(state.lock);
    Channel& entry = state.channels[key(channel)];
    entry.readEndStatus = readEndStatus;
    entry.busStatus = busStatus;
    // Wakes a waiting reader although no frame came, so that it reads the empty queue and meets
    // the new end status.
    if (signalEvent)
        signal(entry);
}

void PcanStandIn_SetQueueCapacity(std::uint16_t channel, int capacity)
{
    Adapter& state = adapter();
    std::lock_guard<std::mutex> guard(state.lock);
    // A negative capacity counts as 0, with which every frame is lost; converted directly, it
    // would become a huge size.
    state.channels[key(channel)].queueCapacity = size_t(std::max(capacity, 0));
}

void PcanStandIn_ForceResult(const char* function, int parameter, std::uint32_t status)
{
    Adapter& state = adapter();
    std::lock_guard<std::mutex> guard(state.lock);
    // Only these two calls look their rule up by parameter. For "CAN_Write" any parameter is
    // stored as -1, the key that call searches for. Passing -1 for "CAN_SetValue" covers each
    // parameter without a rule of its own.
    const bool byParameter = std::strcmp(function, "CAN_SetValue") == 0 || std::strcmp(function, "CAN_GetValue") == 0;
    const std::pair<std::string, int> rule{function, byParameter ? parameter : -1};
    if (status == PcanStandIn_ok)
        state.forced.erase(rule);
    else
        state.forced[rule] = status;
}

int PcanStandIn_Calls(char* buffer, int size)
{
    Adapter& state = adapter();
    std::lock_guard<std::mutex> guard(state.lock);
    if (buffer && size > 0) {
        // Keeps one byte for the terminator. With "CAN_Reset 0x51" and its newline recorded, size
        // 5 yields "CAN_" and a return value of 15, which tells the caller the text was cut. A
        // null buffer just asks for the length.
        const size_t count = std::min(state.calls.size(), size_t(size - 1));
        std::memcpy(buffer, state.calls.data(), count);
        buffer[count] = '\0';
    }
    return int(state.calls.size());
}

void PcanStandIn_ClearCalls()
{
    Adapter& state = adapter();
    std::lock_guard<std::mutex> guard(state.lock);
    state.calls.clear();
}

// Counts since the last PcanStandIn_Reset, across sessions, because CAN_Uninitialize keeps the
// written frames.
int PcanStandIn_WrittenCount(std::uint16_t channel)
{
    Adapter& state = adapter();
    std::lock_guard<std::mutex> guard(state.lock);
    return int(state.channels[key(channel)].written.size());
}

bool PcanStandIn_Written(std::uint16_t channel, int index, PcanStandInMessage* message)
{
    Adapter& state = adapter();
    std::lock_guard<std::mutex> guard(state.lock);
    const std::vector<PcanStandInMessage>& written = state.channels[key(channel)].written;
    // On false, the caller's message is left as it was.
    if (index < 0 || size_t(index) >= written.size() || !message)
        return false;
    *message = written[size_t(index)];
    return true;
}

bool PcanStandIn_InitArguments(std::uint16_t channel, std::uint32_t arguments[4])
{
    Adapter& state = adapter();
    std::lock_guard<std::mutex> guard(state.lock);
    const Channel& entry = state.channels[key(channel)];
    if (!entry.everInitialised)
        return false;
    // These come from the last successful call; a refused or forced CAN_Initialize leaves the
    // earlier values.
    std::copy(entry.initArguments, entry.initArguments + 4, arguments);
    return true;
}

bool PcanStandIn_IsInitialised(std::uint16_t channel)
{
    Adapter& state = adapter();
    std::lock_guard<std::mutex> guard(state.lock);
    return state.channels[key(channel)].initialised;
}

// Can be true before CAN_Initialize, as the setting needs no session, and is false again after
// CAN_Uninitialize.
bool PcanStandIn_IsListenOnly(std::uint16_t channel)
{
    Adapter& state = adapter();
    std::lock_guard<std::mutex> guard(state.lock);
    return state.channels[key(channel)].listenOnly;
}

// Shows what the reader has yet to take; frames lost to a full queue are not included.
int PcanStandIn_Queued(std::uint16_t channel)
{
    Adapter& state = adapter();
    std::lock_guard<std::mutex> guard(state.lock);
    return int(state.channels[key(channel)].received.size());
}

// Only grows between resets, so a test notes the value first and waits for a higher one. Reads of
// an uninitialised channel do not count.
int PcanStandIn_BurstEnds(std::uint16_t channel)
{
    Adapter& state = adapter();
    std::lock_guard<std::mutex> guard(state.lock);
    return state.channels[key(channel)].burstEnds;
}

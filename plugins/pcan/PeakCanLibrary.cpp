/*
 * Binds the PCAN library at run time and passes calls on to it through function pointers kept in
 * one shared Binding. load() has to run first: until it has found all the entry points, the calls
 * answer Status_unavailable without touching a pointer. One mutex covers both the binding and the
 * library calls themselves, so calls from different threads, even for different channels, run one
 * after another.
 */
#include "PeakCanLibrary.h"

#include "Platform.h"
#include "Plugin_Com_Device.h"

#include <QLibrary>

#include <memory>

namespace {

using InitializeFunction = std::uint32_t (*)(std::uint16_t, std::uint16_t, std::uint8_t, std::uint32_t,
                                             std::uint16_t);
using ChannelFunction = std::uint32_t (*)(std::uint16_t);
using ReadFunction = std::uint32_t (*)(std::uint16_t, PeakCanMessage*, PeakCanTimestamp*);
using WriteFunction = std::uint32_t (*)(std::uint16_t, PeakCanMessage*);
using FilterFunction = std::uint32_t (*)(std::uint16_t, std::uint32_t, std::uint32_t, std::uint8_t);
using ValueFunction = std::uint32_t (*)(std::uint16_t, std::uint8_t, void*, std::uint32_t);
using ErrorTextFunction = std::uint32_t (*)(std::uint32_t, std::uint16_t, char*);

// The binding: set up once under the lock, read under it afterwards.
struct Binding
{
    // Also marks that loading was tried: it is set even if the library cannot be found.
    std::unique_ptr<QLibrary> library;
    // True from the start, so a call made before load() is turned away instead of going through a
    // null pointer.
    bool missing = true;
    InitializeFunction initialize = nullptr;
    ChannelFunction uninitialize = nullptr;
    ChannelFunction reset = nullptr;
    ChannelFunction getStatus = nullptr;
    ReadFunction read = nullptr;
    WriteFunction write = nullptr;
    FilterFunction filterMessages = nullptr;
    ValueFunction getValue = nullptr;
    ValueFunction setValue = nullptr;
    ErrorTextFunction getErrorText = nullptr;
};

// A local static, so the binding exists from its first use, whatever the order in which other
// static objects are set up.
Binding& binding()
{
    static Binding instance;
    return instance;
}

template <typename Function>
bool resolve(QLibrary& library, const char* name, Function& function)
{
    // Nothing checks the cast: the alias behind Function must match the library's real signature,
    // or the call passes its arguments wrongly. A name that is not found leaves the pointer null.
    function = reinterpret_cast<Function>(library.resolve(name));
    return function != nullptr;
}

// Keeps the low 8 bits: 0x51 stays 0x51, and 0x151 would become 0x51 too.
std::uint16_t channelByte(int channel)
{
    return std::uint16_t(channel & 0xFF);
}

// The library's text buffers hold 256 characters.
constexpr int errorTextSize = 256;

} // namespace

// Not recursive: code that holds it must not call a method here that takes it again, or the thread
// would wait for itself.
std::mutex& PeakCanLibrary::lock()
{
    static std::mutex mutex;
    return mutex;
}

void PeakCanLibrary::load()
{
    std::lock_guard<std::mutex> locker(lock());
    Binding& state = binding();
    // One attempt for the life of the process. A failed one counts as well, so later calls neither
    // search again nor repeat the log line.
    if (state.library)
        return;
    state.library = std::make_unique<QLibrary>(Platform::pcanLibraryName());
    QLibrary& library = *state.library;
    // Resolving loads the library; every name is tried, in the library's
    // order, so a missing one does not hide the others.
    bool complete = resolve(library, "CAN_Initialize", state.initialize);
    // The call stands to the left of &&, because with complete first a single missing name would
    // short-circuit the remaining lookups and leave their pointers unset.
    complete = resolve(library, "CAN_Uninitialize", state.uninitialize) && complete;
    complete = resolve(library, "CAN_Reset", state.reset) && complete;
    complete = resolve(library, "CAN_GetStatus", state.getStatus) && complete;
    complete = resolve(library, "CAN_Read", state.read) && complete;
    complete = resolve(library, "CAN_Write", state.write) && complete;
    complete = resolve(library, "CAN_FilterMessages", state.filterMessages) && complete;
    complete = resolve(library, "CAN_GetValue", state.getValue) && complete;
    complete = resolve(library, "CAN_SetValue", state.setValue) && complete;
    complete = resolve(library, "CAN_GetErrorText", state.getErrorText) && complete;
    state.missing = !library.isLoaded() || !complete;
    // A library without all ten entry points is as unusable as none; the
    // user gets the same line for both.
    if (state.missing)
        Plugin_Com_Device::log(QvLog_Interface::Type_info, QStringLiteral("Can't load PCANBasic.dll"));
}

bool PeakCanLibrary::isMissing()
{
    // Takes the lock because load() may be writing the flag in another thread. The answer is true
    // before load() has run as well as after it failed.
    std::lock_guard<std::mutex> locker(lock());
    return binding().missing;
}

std::uint32_t PeakCanLibrary::initialize(int channel, int bitRateCode, int hardwareType, std::uint32_t ioPort,
                                         int interrupt)
{
    std::lock_guard<std::mutex> locker(lock());
    const Binding& state = binding();
    if (state.missing)
        return Status_unavailable;
    // The casts cut silently: the bit rate code and the interrupt keep 16 bits and the hardware
    // type keeps 8, so callers must stay within those ranges.
    return state.initialize(channelByte(channel), std::uint16_t(bitRateCode), std::uint8_t(hardwareType), ioPort,
                            std::uint16_t(interrupt));
}

std::uint32_t PeakCanLibrary::uninitialize(int channel)
{
    std::lock_guard<std::mutex> locker(lock());
    const Binding& state = binding();
    return state.missing ? Status_unavailable : state.uninitialize(channelByte(channel));
}

std::uint32_t PeakCanLibrary::reset(int channel)
{
    std::lock_guard<std::mutex> locker(lock());
    const Binding& state = binding();
    return state.missing ? Status_unavailable : state.reset(channelByte(channel));
}

std::uint32_t PeakCanLibrary::getStatus(int channel)
{
    std::lock_guard<std::mutex> locker(lock());
    const Binding& state = binding();
    return state.missing ? Status_unavailable : state.getStatus(channelByte(channel));
}

std::uint32_t PeakCanLibrary::read(int channel, PeakCanMessage* message, PeakCanTimestamp* timestamp)
{
    std::lock_guard<std::mutex> locker(lock());
    const Binding& state = binding();
    // The lock is held for the whole call, so a write from another thread waits until this read
    // returns. With the library missing, message and timestamp stay as the caller left them.
    return state.missing ? Status_unavailable : state.read(channelByte(channel), message, timestamp);
}

std::uint32_t PeakCanLibrary::write(int channel, PeakCanMessage* message)
{
    std::lock_guard<std::mutex> locker(lock());
    const Binding& state = binding();
    return state.missing ? Status_unavailable : state.write(channelByte(channel), message);
}

std::uint32_t PeakCanLibrary::filterMessages(int channel, std::uint32_t fromId, std::uint32_t toId, int mode)
{
    std::lock_guard<std::mutex> locker(lock());
    const Binding& state = binding();
    return state.missing ? Status_unavailable
                         : state.filterMessages(channelByte(channel), fromId, toId, std::uint8_t(mode));
}

std::uint32_t PeakCanLibrary::getValue(int channel, Parameter parameter, std::uint32_t* value)
{
    std::lock_guard<std::mutex> locker(lock());
    const Binding& state = binding();
    // The 4 is the size in bytes of the 32-bit value behind the pointer and must change with its
    // type. When the library is missing, *value is not written, so check the status before using
    // it.
    return state.missing ? Status_unavailable : state.getValue(channelByte(channel), parameter, value, 4);
}

std::uint32_t PeakCanLibrary::setValue(int channel, Parameter parameter, std::uint32_t value)
{
    std::lock_guard<std::mutex> locker(lock());
    const Binding& state = binding();
    // Passes the address of this function's own parameter, which is valid until the call returns.
    return state.missing ? Status_unavailable : state.setValue(channelByte(channel), parameter, &value, 4);
}

std::uint32_t PeakCanLibrary::errorText(std::uint32_t status, QString* text)
{
    char buffer[errorTextSize] = {};
    std::uint32_t result = Status_unavailable;
    {
        // The inner block ends the lock before the text is converted, so other threads wait for
        // the library call alone.
        std::lock_guard<std::mutex> locker(lock());
        const Binding& state = binding();
        if (!state.missing)
            result = state.getErrorText(status, 0, buffer);
    }
    // A null text is allowed and leaves just the status. Otherwise the string is always assigned,
    // and becomes empty on failure, so no earlier text survives.
    if (text) {
        // Guarantees an end to the string even if the library filled all 256 characters; the
        // conversion below reads up to the first zero.
        buffer[errorTextSize - 1] = '\0';
        *text = result == Status_ok ? QString::fromLocal8Bit(buffer) : QString();
    }
    return result;
}

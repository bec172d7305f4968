// The PCAN port's receive path: frames the stand-in adapter library receives
// on "USBBUS1", through the real PCom_Pcan port (loaded from the plug-in
// folder) and its receive thread, read by a data message handler into an rx
// message of eight one-byte fields and their signals, each with an owner.
// The reference in the same run: an id-based loopback port in the GUI
// thread, which hands back frames written to it and announces them from the
// event loop, into the same message. Both are fed the same way, in bursts
// of 100 frames with at most 800 on their way; rounds alternate, and the
// medians of their rates are compared. Both check that every frame arrives once and
// in order.
#include "BenchCounterReceipt.h"
#include "BenchRate.h"
#include "BenchRounds.h"
#include "BenchSignalReader.h"
#include "DataItemUint8.h"
#include "DataMessage.h"
#include "DataMessageHandler.h"
#include "DataMessage_Field.h"
#include "PcanStandIn.h"
#include "PluginInterface_Com.h"
#include "PluginManager.h"
#include "Plugin_Com_Device.h"
#include "Plugin_Com_Port.h"
#include "StubComPort.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr std::uint16_t usbBus1 = 0x51;
constexpr unsigned int frameId = 0x100;
constexpr int burstSize = 100;
constexpr qint64 inFlight = 800;
constexpr qint64 warmUpFrames = 20000;
constexpr qint64 framesPerRound = warmUpFrames + 200000;
constexpr int rounds = 7;

// The id-based loopback port: frames written to it wait in a ring until
// read; readyRead follows from the event loop, once for all written before
// it runs.
class LoopbackIdPort : public StubComPort
{
public:
    LoopbackIdPort()
        : StubComPort(QStringLiteral("loopbackId"), true)
    {
    }
    int writeRawData(const char* data, int length, unsigned int id) override
    {
        if (length < 0 || length > 8 || count == int(ring.size()))
            return -1;
        Frame& frame = ring[size_t((head + count) % int(ring.size()))];
        frame.id = id;
        frame.length = length;
        std::memcpy(frame.data, data, size_t(length));
        ++count;
        if (!announced) {
            announced = true;
            QMetaObject::invokeMethod(
                this,
                [this] {
                    announced = false;
                    emit readyRead();
                },
                Qt::QueuedConnection);
        }
        return length;
    }
    int readRawData(char* data, int maxLength, unsigned int* id) override
    {
        if (count == 0)
            return -1;
        const Frame& frame = ring[size_t(head)];
        const int copied = std::min(frame.length, maxLength);
        std::memcpy(data, frame.data, size_t(copied));
        *id = frame.id;
        head = (head + 1) % int(ring.size());
        --count;
        return copied;
    }
    int readByteStream(char* data, int maxLength, unsigned int* id) override
    {
        return readRawData(data, maxLength, id);
    }

private:
    struct Frame
    {
        unsigned int id;
        int length;
        char data[8];
    };
    std::array<Frame, 1000> ring{};
    int head = 0;
    int count = 0;
    bool announced = false;
};

using Receipt = BenchCounterReceipt;

// A data message handler with one rx message of eight uint8 fields, each
// into a signal with an owner; the first owner keeps the receipt.
struct Road
{
    explicit Road(Receipt& receipt)
    {
        message = new DataMessage();
        message->setTreeItemParent(&handler, 0);
        message->setKavrioProperty(QStringLiteral("id"), QStringLiteral("0x%1").arg(frameId, 0, 16));
        for (int byte = 0; byte < 8; ++byte) {
            signalItems.push_back(std::make_unique<DataItemUint8>());
            auto* field = new DataMessage_Field();
            field->setTreeItemParent(message, byte);
            field->setKavrioProperty(QStringLiteral("bit-pos"), byte * 8);
            field->connectOutput(signalItems.back().get());
            readers.push_back(std::make_unique<BenchSignalReader>());
            readers.back()->attach(signalItems.back().get());
        }
        readers.front()->onScalar = [&receipt](quint64 value) { receipt.take(quint8(value)); };
    }
    ~Road()
    {
        handler.setPort(nullptr);
        readers.clear();
        handler.deleteTreeItemChilds();
    }

    // Declared first: fields and readers let go before the signals do.
    std::vector<std::unique_ptr<DataItem>> signalItems;
    DataMessageHandler handler;
    DataMessage* message = nullptr;
    std::vector<std::unique_ptr<BenchSignalReader>> readers;
};

// Feeds framesPerRound frames in bursts while the event loop runs, keeping
// at most inFlight frames fed and not yet read (the pool of a PCAN port
// holds 1000, so none is dropped); the rate is measured after the first
// warmUpFrames. Frames per second, or a negative number when the reader did
// not get them all within a minute.
template <typename Feed>
double pump(Receipt& receipt, Feed feed)
{
    std::vector<PcanStandInMessage> burst(static_cast<size_t>(burstSize));
    qint64 sent = 0;
    BenchRate rate(warmUpFrames);
    while (receipt.received < framesPerRound) {
        if (!rate.inTime())
            return -1.0;
        while (sent < framesPerRound && sent - receipt.received + burstSize <= inFlight) {
            const int count = int(std::min<qint64>(burstSize, framesPerRound - sent));
            for (int index = 0; index < count; ++index) {
                PcanStandInMessage& frame = burst[size_t(index)];
                frame.id = frameId;
                frame.length = 8;
                const quint64 counter = quint64(sent++);
                std::memcpy(frame.data, &counter, 8);
            }
            if (!feed(burst.data(), count))
                return -1.0;
        }
        QCoreApplication::processEvents();
        rate.received(receipt.received);
    }
    return rate.perSecond(receipt.received);
}

double roundThroughPcan(Receipt& receipt)
{
    auto* plugin = qobject_cast<PluginInterface_Com*>(PluginManager::load(QStringLiteral("PCom_Pcan")));
    if (!plugin)
        return -1.0;
    PcanStandIn_Reset();
    PcanStandIn_SetCondition(usbBus1, 1);
    Plugin_Com_Device* device = plugin->createDevice(nullptr, QStringLiteral("peakCan"));
    Plugin_Com_Port* port = device->createPort();
    double rate = -1.0;
    port->setKavrioProperty(QStringLiteral("device"), QStringLiteral("USBBUS1"));
    if (port->setKavrioProperty(QStringLiteral("connect"), true).toBool()) {
        Road road(receipt);
        road.handler.setPort(port);
        rate = pump(receipt, [](const PcanStandInMessage* frames, int count) {
            return PcanStandIn_Inject(usbBus1, frames, count);
        });
    }
    device->deletePort(port);
    plugin->deleteDevice(device);
    return rate;
}

double roundThroughLoopback(Receipt& receipt)
{
    LoopbackIdPort port;
    Road road(receipt);
    road.handler.setPort(&port);
    return pump(receipt, [&port](const PcanStandInMessage* frames, int count) {
        for (int index = 0; index < count; ++index)
            if (port.writeRawData(reinterpret_cast<const char*>(frames[index].data), frames[index].length,
                                  frames[index].id)
                < 0)
                return false;
        return true;
    });
}

void BM_PcanRxIntoEightFieldMessage(benchmark::State& state)
{
    BenchRounds::measure(state, rounds, Receipt(), roundThroughLoopback, roundThroughPcan, &Receipt::inOrder,
                         "a round did not carry all frames", {"pcan", "loopback", "frames/s", 1.0, "in_order"});
    PluginManager::unloadAll();
}
BENCHMARK(BM_PcanRxIntoEightFieldMessage)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}

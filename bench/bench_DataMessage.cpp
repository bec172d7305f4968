// The road of received data: frames per second from a port through an rx
// message into signals, each with one consumer port (an owner under
// "on-new-data"), on one core. Three messages: 8 uint8 fields, 1 uint32
// field, and a 64-byte stream into a char signal. The port hands out
// prepared frames from memory, so the figure is the handler's and the
// signals', not a device's. References in the same run: the same frames
// copied out with memcpy, and one bare Qt signal per frame into a slot that
// reads the frame.
//
// Idle cost: the CPU time a handler takes over 10 s of event loop, without a
// port, and with a port whose one tx message is not due within the run (an
// interval of an hour), reported as the counter cpu_percent; next to an
// empty event loop. Sending cost: the same for a handler with a 100 ms
// message, with its timer's wake-ups, next to a bare 1 ms timer.
#include "DataItemChar.h"
#include "DataItemUint32.h"
#include "DataItemUint8.h"
#include "DataMessage.h"
#include "DataMessageHandler.h"
#include "DataMessage_Field.h"
#include "Plugin_Com_Port.h"
#include "Signal_PortIn.h"
#include "Signal_PortOwner.h"
#include "StubComPort.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QObject>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int framesPerCall = 256;

// A port that serves `pending` copies of one prepared frame, then reports
// that nothing waits.
class MemoryPort : public StubComPort
{
public:
    MemoryPort(bool idBased, QByteArray frame, unsigned int id)
        : StubComPort(QStringLiteral("memory"), idBased)
        , frame(std::move(frame))
        , id(id)
    {
    }
    int readRawData(char* data, int maxLength, unsigned int* frameId) override
    {
        if (pending == 0)
            return -1;
        --pending;
        const int count = std::min(frame.size(), maxLength);
        std::memcpy(data, frame.constData(), size_t(count));
        *frameId = id;
        return count;
    }
    int readByteStream(char* data, int maxLength, unsigned int* frameId) override
    {
        return readRawData(data, maxLength, frameId);
    }
    int readRawData(char* data, int maxLength) override
    {
        unsigned int ignored;
        return std::max(readRawData(data, maxLength, &ignored), 0);
    }
    int readByteStream(char* data, int maxLength) override { return readRawData(data, maxLength); }

    const QByteArray frame;
    const unsigned int id;
    int pending = 0;
};

// One consumer port on a signal; counts what reaches it.
class Consumer : public Signal_PortOwner
{
public:
    explicit Consumer(DataItem* signal)
        : Signal_PortOwner(UpdateRule_onNewData, false)
        , in(signal->createInputPort(this))
    {
        in->setConnection(signal);
    }
    ~Consumer() override { in->setConnection(nullptr); }
    bool connectInput(DataItem*) override { return false; }
    bool connectOutput(DataItem*) override { return false; }
    bool disconnectInput(DataItem*) override { return in->setConnection(nullptr); }
    bool disconnectOutput(DataItem*) override { return true; }
    void reload() override {}
    QString name() const override { return QStringLiteral("consumer"); }
    int inputPortBufferDepth() override { return 0; }
    void receiveValue(Signal_PortIn*, quint64 value, bool) override { sum += value; }
    void receiveValue(Signal_PortIn*, QByteArray bytes) override { sum += quint64(bytes.size()); }

    std::unique_ptr<Signal_PortIn> in;
    quint64 sum = 0;
};

// A handler with one rx message whose fields write the given signals.
struct Road
{
    Road(bool idBased, bool stream, const QByteArray& frame)
        : port(idBased, frame, 0x100)
    {
        message = new DataMessage();
        message->setTreeItemParent(&handler, 0);
        message->setKavrioProperty(QStringLiteral("id"), QStringLiteral("0x100"));
        message->setKavrioProperty(QStringLiteral("stream"), stream ? QStringLiteral("true") : QStringLiteral("false"));
        handler.setPort(&port);
    }
    ~Road()
    {
        handler.setPort(nullptr);
        handler.deleteTreeItemChilds();
        consumers.clear();
    }

    void addSignal(std::unique_ptr<DataItem> signal, int bitPos)
    {
        auto* field = new DataMessage_Field();
        field->setTreeItemParent(message, message->getTreeItemChildCount());
        field->setKavrioProperty(QStringLiteral("bit-pos"), bitPos);
        field->connectOutput(signal.get());
        consumers.push_back(std::make_unique<Consumer>(signal.get()));
        signalItems.push_back(std::move(signal));
    }

    void read()
    {
        port.pending = framesPerCall;
        if (port.idBased)
            handler.onReadyReadWithId();
        else
            handler.onReadyRead();
    }

    // Declared first: fields and consumers disconnect before the signals go.
    std::vector<std::unique_ptr<DataItem>> signalItems;
    MemoryPort port;
    DataMessageHandler handler;
    DataMessage* message = nullptr;
    std::vector<std::unique_ptr<Consumer>> consumers;
};

void runRoad(benchmark::State& state, Road& road)
{
    for (auto _ : state)
        road.read();
    quint64 sum = 0;
    for (const auto& consumer : road.consumers)
        sum += consumer->sum;
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * framesPerCall);
    if (sum == 0)
        state.SkipWithError("no value reached a consumer");
}

void BM_RxMessage8Fields(benchmark::State& state)
{
    Road road(true, false, QByteArray("\x01\x02\x03\x04\x05\x06\x07\x08", 8));
    for (int i = 0; i < 8; ++i)
        road.addSignal(std::make_unique<DataItemUint8>(), i * 8);
    runRoad(state, road);
}
BENCHMARK(BM_RxMessage8Fields);

void BM_RxMessage1Field(benchmark::State& state)
{
    Road road(true, false, QByteArray("\x01\x02\x03\x04\x05\x06\x07\x08", 8));
    road.addSignal(std::make_unique<DataItemUint32>(), 0);
    runRoad(state, road);
}
BENCHMARK(BM_RxMessage1Field);

void BM_RxStream64Bytes(benchmark::State& state)
{
    Road road(false, true, QByteArray(64, 'k'));
    road.addSignal(std::make_unique<DataItemChar>(), 0);
    runRoad(state, road);
}
BENCHMARK(BM_RxStream64Bytes);

// References: what the frames cost without the data road.
void BM_Reference_MemcpyFrames(benchmark::State& state)
{
    const QByteArray frame("\x01\x02\x03\x04\x05\x06\x07\x08", 8);
    char buffer[DataMessageHandler::readBufferSize];
    for (auto _ : state) {
        for (int i = 0; i < framesPerCall; ++i) {
            std::memcpy(buffer, frame.constData(), size_t(frame.size()));
            benchmark::DoNotOptimize(buffer);
            benchmark::ClobberMemory();
        }
    }
    state.SetItemsProcessed(state.iterations() * framesPerCall);
}
BENCHMARK(BM_Reference_MemcpyFrames);

class FrameSource : public QObject
{
    Q_OBJECT
signals:
    void frame(const char* data, int length);
};

void BM_Reference_QtSignalPerFrame(benchmark::State& state)
{
    FrameSource source;
    quint64 sum = 0;
    QObject::connect(&source, &FrameSource::frame, [&sum](const char* data, int length) {
        for (int i = 0; i < length; ++i)
            sum += static_cast<unsigned char>(data[i]);
    });
    const QByteArray frame("\x01\x02\x03\x04\x05\x06\x07\x08", 8);
    for (auto _ : state)
        for (int i = 0; i < framesPerCall; ++i)
            emit source.frame(frame.constData(), frame.size());
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * framesPerCall);
}
BENCHMARK(BM_Reference_QtSignalPerFrame);

// --- Idle cost ----------------------------------------------------------------------

double processCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

// The share of one core the process takes over `seconds` of event loop.
double eventLoopCpuPercent(int seconds)
{
    QEventLoop loop;
    QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
    const double before = processCpuSeconds();
    loop.exec();
    return 100.0 * (processCpuSeconds() - before) / seconds;
}

void runIdle(benchmark::State& state, DataMessageHandler& handler)
{
    const int seconds = int(state.range(0));
    for (auto _ : state) {
        state.counters["cpu_percent"] = eventLoopCpuPercent(seconds);
        state.counters["timer_running"] = handler.isSending() ? 1 : 0;
    }
}

void BM_IdleHandlerWithoutPort(benchmark::State& state)
{
    DataMessageHandler handler;
    auto* tx = new DataMessage();
    tx->setTreeItemParent(&handler, 0);
    tx->setKavrioProperty(QStringLiteral("dir"), QStringLiteral("tx"));
    runIdle(state, handler);
    handler.deleteTreeItemChilds();
}
BENCHMARK(BM_IdleHandlerWithoutPort)->Arg(10)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_IdleHandlerNothingDue(benchmark::State& state)
{
    MemoryPort port(true, QByteArray(8, '\0'), 1);
    DataMessageHandler handler;
    auto* tx = new DataMessage();
    tx->setTreeItemParent(&handler, 0);
    tx->setKavrioProperty(QStringLiteral("dir"), QStringLiteral("tx"));
    tx->setKavrioProperty(QStringLiteral("interval"), QStringLiteral("3600"));
    handler.setPort(&port);
    runIdle(state, handler);
    handler.setPort(nullptr);
    handler.deleteTreeItemChilds();
}
BENCHMARK(BM_IdleHandlerNothingDue)->Arg(10)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// A handler with one 100 ms tx message: it sleeps between due times and
// ticks only around them, so it wakes a few times per send (counter
// wake_ups) where a bare 1 ms tick (the reference below) wakes every
// millisecond.
void BM_HandlerSendingEvery100ms(benchmark::State& state)
{
    StubComPort port(QStringLiteral("stub"), true);
    DataMessageHandler handler;
    int wakeUps = 0;
    QObject::connect(handler.findChild<QTimer*>(), &QTimer::timeout, [&wakeUps] { ++wakeUps; });
    auto* tx = new DataMessage();
    tx->setTreeItemParent(&handler, 0);
    tx->setKavrioProperty(QStringLiteral("dir"), QStringLiteral("tx"));
    tx->setKavrioProperty(QStringLiteral("interval"), QStringLiteral("0.1"));
    handler.setPort(&port);
    const int seconds = int(state.range(0));
    for (auto _ : state) {
        state.counters["cpu_percent"] = eventLoopCpuPercent(seconds);
        state.counters["wake_ups"] = wakeUps;
    }
    handler.setPort(nullptr);
    handler.deleteTreeItemChilds();
}
BENCHMARK(BM_HandlerSendingEvery100ms)->Arg(10)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// Reference for the sending figures: a bare precise 1 ms timer.
void BM_Reference_MillisecondTick(benchmark::State& state)
{
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    int wakeUps = 0;
    QObject::connect(&tick, &QTimer::timeout, [&wakeUps] { ++wakeUps; });
    tick.start(1);
    const int seconds = int(state.range(0));
    for (auto _ : state) {
        state.counters["cpu_percent"] = eventLoopCpuPercent(seconds);
        state.counters["wake_ups"] = wakeUps;
    }
}
BENCHMARK(BM_Reference_MillisecondTick)->Arg(10)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// Reference for the idle figures: an empty event loop for the same time.
void BM_Reference_IdleEventLoop(benchmark::State& state)
{
    const int seconds = int(state.range(0));
    for (auto _ : state)
        state.counters["cpu_percent"] = eventLoopCpuPercent(seconds);
}
BENCHMARK(BM_Reference_IdleEventLoop)->Arg(10)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

#include "bench_DataMessage.moc"

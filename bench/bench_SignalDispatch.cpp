// Signal dispatch: writes per second through a uint32 output port into a
// signal with 1, 10 and 100 consumer ports (owners under "on-new-data"),
// 64-byte array writes, a register write that updates 8 fields, and the
// typed conversions alone (float into a uint16 record and out to an owner). The reference is
// a bare Qt signal emitted to the same number of directly connected slots;
// one case sets a write to one consumer against it in alternating rounds.
// A counting operator new shows the heap allocations per write: none in
// steady state, as each record is made in the memory of one dropped before.
#include "BenchRounds.h"
#include "DataItem.h"
#include "SignalFixtures.h"
#include "Signal_PortIn.h"
#include "Signal_PortOut.h"
#include "Signal_PortOwner.h"
#include "Signal_PortTyped.h"

#include <QObject>

#include <benchmark/benchmark.h>

#include <atomic>
#include <ctime>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

namespace {

std::atomic<long long> allocations{0};

} // namespace

void* operator new(std::size_t size)
{
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

namespace {

class BenchOwner : public Signal_PortOwner
{
public:
    BenchOwner()
        : Signal_PortOwner(UpdateRule_onNewData, false)
        , in(this)
        , out(this)
    {
        echoEnabled = false;
    }
    ~BenchOwner() override
    {
        in.setConnection(nullptr);
        out.setConnection(nullptr);
    }
    bool connectInput(DataItem* signal) override { return in.setConnection(signal); }
    bool connectOutput(DataItem* signal) override { return out.setConnection(signal); }
    bool disconnectInput(DataItem*) override { return in.setConnection(nullptr); }
    bool disconnectOutput(DataItem*) override { return out.setConnection(nullptr); }
    void reload() override {}
    QString name() const override { return QStringLiteral("bench"); }
    int inputPortBufferDepth() override { return 0; }
    void receiveValue(Signal_PortIn*, quint64 value, bool) override { sum += value; }
    void receiveValue(Signal_PortIn*, qint64 value, bool) override { sum += quint64(value); }
    void receiveValue(Signal_PortIn*, QByteArray bytes) override { sum += quint64(bytes.size()); }

    Signal_PortInUint32 in;
    Signal_PortOutUint32 out;
    quint64 sum = 0;
};

void reportAllocations(benchmark::State& state, long long before)
{
    state.counters["allocs/write"] =
        benchmark::Counter(double(allocations.load() - before) / double(state.iterations()));
    state.SetItemsProcessed(state.iterations());
}

// The timed loop of the scalar writes: one new value a write, through the
// writer's typed port.
void runScalarWrites(benchmark::State& state, BenchOwner& writer, BenchOwner& reader)
{
    quint64 value = 0;
    const long long before = allocations.load();
    for (auto _ : state) {
        Signal_Data data;
        writer.out.toSignalData(++value, data);
        writer.out.setValue(data);
    }
    reportAllocations(state, before);
    benchmark::DoNotOptimize(reader.sum);
}

void BM_ScalarWrite(benchmark::State& state)
{
    TestSignal signal(QStringLiteral("s"), DataItem::TypeId_uint32, 32);
    BenchOwner writer;
    writer.connectOutput(&signal);
    std::vector<std::unique_ptr<BenchOwner>> readers;
    for (int i = 0; i < state.range(0); ++i) {
        readers.push_back(std::make_unique<BenchOwner>());
        readers.back()->connectInput(&signal);
    }
    runScalarWrites(state, writer, *readers.front());
}
BENCHMARK(BM_ScalarWrite)->Arg(1)->Arg(10)->Arg(100);

void BM_ArrayWrite64(benchmark::State& state)
{
    TestSignal signal(QStringLiteral("s"), DataItem::TypeId_char, 8);
    BenchOwner writer;
    BenchOwner reader;
    writer.connectOutput(&signal);
    reader.connectInput(&signal);
    const QByteArray payload(64, 'x');
    const long long before = allocations.load();
    for (auto _ : state)
        writer.out.setValue(payload);
    reportAllocations(state, before);
    benchmark::DoNotOptimize(reader.sum);
}
BENCHMARK(BM_ArrayWrite64);

// A register with 8 four-bit fields, each field read by one owner, the
// register by one more: one write becomes 9 deliveries.
void BM_RegisterWrite8Fields(benchmark::State& state)
{
    TestSignal root(QStringLiteral("root"), DataItem::TypeId_signals, 0);
    root.setTreeItemScopeRoot(true);
    auto* reg = new TestSignal(QStringLiteral("reg"), DataItem::TypeId_register, 32);
    reg->setTreeItemParent(&root, -1);
    BenchOwner writer;
    writer.connectOutput(reg);
    std::vector<std::unique_ptr<BenchOwner>> readers;
    readers.push_back(std::make_unique<BenchOwner>());
    readers.back()->connectInput(reg);
    for (int i = 0; i < 8; ++i) {
        auto* field = new TestSignal(QStringLiteral("f%1").arg(i), DataItem::TypeId_bitfield, 4);
        field->offset = quint64(4 * i);
        field->setTreeItemParent(reg, -1);
        readers.push_back(std::make_unique<BenchOwner>());
        readers.back()->connectInput(field);
    }
    runScalarWrites(state, writer, *readers.front());
    readers.clear();
    writer.disconnectOutput(reg);
}
BENCHMARK(BM_RegisterWrite8Fields);

// The typed conversions of one value, without a signal: float -> uint16
// record -> the owner's quint64 receiver.
void BM_TypedConversion(benchmark::State& state)
{
    BenchOwner owner;
    Signal_PortOutUint16 out(&owner);
    Signal_PortInUint16 in(&owner);
    Signal_Data data;
    float value = 0.0f;
    const long long before = allocations.load();
    for (auto _ : state) {
        value += 1.5f;
        out.toSignalData(value, data);
        in.dispatchToOwner(data, true);
    }
    reportAllocations(state, before);
    benchmark::DoNotOptimize(owner.sum);
}
BENCHMARK(BM_TypedConversion);

// Reference: one Qt signal emitted to N directly connected slots.
class Emitter : public QObject
{
    Q_OBJECT
signals:
    void value(quint64 v);
};

class Receiver : public QObject
{
    Q_OBJECT
public slots:
    void onValue(quint64 v) { sum += v; }

public:
    quint64 sum = 0;
};

void BM_ReferenceQtSignal(benchmark::State& state)
{
    Emitter emitter;
    std::vector<std::unique_ptr<Receiver>> receivers;
    for (int i = 0; i < state.range(0); ++i) {
        receivers.push_back(std::make_unique<Receiver>());
        QObject::connect(&emitter, &Emitter::value, receivers.back().get(), &Receiver::onValue,
                         Qt::DirectConnection);
    }
    quint64 value = 0;
    const long long before = allocations.load();
    for (auto _ : state)
        emit emitter.value(++value);
    reportAllocations(state, before);
    benchmark::DoNotOptimize(receivers.front()->sum);
}
BENCHMARK(BM_ReferenceQtSignal)->Arg(1)->Arg(10)->Arg(100);

// Nanoseconds of processor time per call of `call` over the values 1 ..
// `calls` (a round that waited for a busy processor does not count the
// wait); `intact` when the receiver's sum grew by all of them.
template <typename Call>
double nanosecondsPerCall(int calls, Call call, const quint64& sum, bool& intact)
{
    const quint64 before = sum;
    const std::clock_t start = std::clock();
    for (quint64 value = 1; value <= quint64(calls); ++value)
        call(value);
    const double nanoseconds = double(std::clock() - start) * 1e9 / CLOCKS_PER_SEC / calls;
    intact = sum - before == quint64(calls) * quint64(calls + 1) / 2;
    return nanoseconds;
}

// The scalar write to one consumer against a Qt signal to one slot as one
// figure, "write/qtSignal": the time of a write over the time of a signal,
// from alternating rounds of each (medians), so that load on the machine
// weighs on both alike.
void BM_ScalarWriteAgainstQtSignal(benchmark::State& state)
{
    constexpr int calls = 200000;
    TestSignal signal(QStringLiteral("s"), DataItem::TypeId_uint32, 32);
    BenchOwner writer;
    BenchOwner reader;
    writer.connectOutput(&signal);
    reader.connectInput(&signal);
    Emitter emitter;
    Receiver receiver;
    QObject::connect(&emitter, &Emitter::value, &receiver, &Receiver::onValue, Qt::DirectConnection);
    const auto emitRound = [&](bool& intact) {
        return nanosecondsPerCall(
            calls, [&](quint64 value) { emit emitter.value(value); }, receiver.sum, intact);
    };
    const auto writeRound = [&](bool& intact) {
        return nanosecondsPerCall(
            calls,
            [&](quint64 value) {
                Signal_Data data;
                writer.out.toSignalData(value, data);
                writer.out.setValue(data);
            },
            reader.sum, intact);
    };
    BenchRounds rounds;
    for (auto _ : state)
        rounds.run(5, emitRound, writeRound);
    rounds.report(state, "write", "qtSignal", "ns", 1.0, "intact");
}
BENCHMARK(BM_ScalarWriteAgainstQtSignal)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

#include "bench_SignalDispatch.moc"

// Signal dispatch: writes per second through an output port into a signal
// with 1, 10 and 100 consumer ports (owners under "on-new-data"), 64-byte
// array writes, and a register write that updates 8 fields. The reference is
// a bare Qt signal emitted to the same number of directly connected slots.
// A counting operator new shows the heap allocations per write: the shared
// record the writer makes is the only one.
#include "DataItem.h"
#include "Signal_PortIn.h"
#include "Signal_PortOut.h"
#include "Signal_PortOwner.h"

#include <QObject>

#include <benchmark/benchmark.h>

#include <atomic>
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

class BenchSignal : public DataItem
{
public:
    BenchSignal(const QString& signalName, TypeId type, unsigned int bits)
        : DataItem(QStringLiteral("bench"), type, bits, true)
    {
        name = signalName;
    }
    Signal_PortIn* createInputPort(Signal_PortOwner*) override { return nullptr; }
    Signal_PortOut* createOutputPort(Signal_PortOwner*) override { return nullptr; }
    unsigned int valueByteSize() override { return 8; }
    QVariant getValue() override { return QVariant(qulonglong(currentValue.value())); }
    void setMinimum(QString) override {}
    QVariant getMinimum() override { return QVariant(); }
    void setMaximum(QString) override {}
    QVariant getMaximum() override { return QVariant(); }
    void setDefault(QString) override {}
    QVariant getDefault() override { return QVariant(); }
    QVariant getDisplayValue() override { return QVariant(); }
    AbstractTreeItem* createInstance() override { return nullptr; }
};

class BenchPortIn : public Signal_PortIn
{
public:
    using Signal_PortIn::Signal_PortIn;
    void dispatchToOwner(Signal_Data& data, bool direct) override
    {
        if (data.isScalar())
            getOwner()->receiveValue(this, quint64(data.value()), direct);
        else
            getOwner()->receiveValue(this, data.bytes());
    }
};

class BenchPortOut : public Signal_PortOut
{
public:
    using Signal_PortOut::Signal_PortOut;
    void toSignalData(quint64 number, Signal_Data& data) override
    {
        data.setKind(Signal_Data::Kind_scalar);
        data.setValue(number);
    }
    void echo(Signal_Data&) override {}
};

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
    void receiveValue(Signal_PortIn*, QByteArray bytes) override { sum += quint64(bytes.size()); }

    BenchPortIn in;
    BenchPortOut out;
    quint64 sum = 0;
};

void reportAllocations(benchmark::State& state, long long before)
{
    state.counters["allocs/write"] =
        benchmark::Counter(double(allocations.load() - before) / double(state.iterations()));
    state.SetItemsProcessed(state.iterations());
}

void BM_ScalarWrite(benchmark::State& state)
{
    BenchSignal signal(QStringLiteral("s"), DataItem::TypeId_uint32, 32);
    BenchOwner writer;
    writer.connectOutput(&signal);
    std::vector<std::unique_ptr<BenchOwner>> readers;
    for (int i = 0; i < state.range(0); ++i) {
        readers.push_back(std::make_unique<BenchOwner>());
        readers.back()->connectInput(&signal);
    }
    quint64 value = 0;
    const long long before = allocations.load();
    for (auto _ : state) {
        Signal_Data data;
        writer.out.toSignalData(++value, data);
        writer.out.setValue(data);
    }
    reportAllocations(state, before);
    benchmark::DoNotOptimize(readers.front()->sum);
}
BENCHMARK(BM_ScalarWrite)->Arg(1)->Arg(10)->Arg(100);

void BM_ArrayWrite64(benchmark::State& state)
{
    BenchSignal signal(QStringLiteral("s"), DataItem::TypeId_char, 8);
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
    BenchSignal root(QStringLiteral("root"), DataItem::TypeId_signals, 0);
    root.setTreeItemScopeRoot(true);
    auto* reg = new BenchSignal(QStringLiteral("reg"), DataItem::TypeId_register, 32);
    reg->setTreeItemParent(&root, -1);
    BenchOwner writer;
    writer.connectOutput(reg);
    std::vector<std::unique_ptr<BenchOwner>> readers;
    readers.push_back(std::make_unique<BenchOwner>());
    readers.back()->connectInput(reg);
    for (int i = 0; i < 8; ++i) {
        auto* field = new BenchSignal(QStringLiteral("f%1").arg(i), DataItem::TypeId_bitfield, 4);
        field->offset = quint64(4 * i);
        field->setTreeItemParent(reg, -1);
        readers.push_back(std::make_unique<BenchOwner>());
        readers.back()->connectInput(field);
    }
    quint64 value = 0;
    const long long before = allocations.load();
    for (auto _ : state) {
        Signal_Data data;
        writer.out.toSignalData(++value, data);
        writer.out.setValue(data);
    }
    reportAllocations(state, before);
    benchmark::DoNotOptimize(readers.front()->sum);
    readers.clear();
    writer.disconnectOutput(reg);
}
BENCHMARK(BM_RegisterWrite8Fields);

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

} // namespace

BENCHMARK_MAIN();

#include "bench_SignalDispatch.moc"

// The mux-demux item of the real GUI item plug-in (loaded from the plug-in
// folder by the template collector), driven through real signals of a
// signal pool:
//  - mux: a value written into the first field's signal packs the whole
//    message ([id LE16][one byte per field]) and writes it to data-out,
//    where one consumer takes it;
//  - demux: an array written into data-in is unpacked into the fields'
//    signals, one consumer on each;
// with 1, 8 and 64 uint8 fields, and for a stream message of 64 bytes each
// way. Messages per second next to a memcpy of the same bytes per message,
// measured in alternating rounds of the same run (BenchRounds). Goal: at
// least 256,000 messages/s with 8 fields each way.
#include "BenchItemTemplate.h"
#include "BenchRounds.h"
#include "BenchWidgetMain.h"
#include "DataItem.h"
#include "DataItemPool.h"
#include "PluginInterface_GuiItem.h"
#include "Plugin_GuiItem_Widget.h"
#include "Signal_PortIn.h"
#include "Signal_PortOut.h"
#include "Signal_PortOwner.h"
#include "Signal_PortTyped.h"
#include "SignalFixtures.h"
#include "Version.h"

#include <QDomDocument>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int maximumFields = 64;
constexpr int streamBytes = 64;
constexpr int rounds = 5;
const Version fileVersion(2, 38, 0);

// Fields "f0".."f63" (uint8), the item's data-out and data-in, and the
// stream message's signal on either side.
QString signalsText()
{
    QString text = QStringLiteral("<signals>");
    for (int i = 0; i < maximumFields; ++i)
        text += QStringLiteral("<var name=\"f%1\" type=\"uint8\"/>").arg(i);
    return text
           + QStringLiteral("<var name=\"out\" type=\"char\"/><var name=\"in\" type=\"char\"/>"
                            "<var name=\"stream\" type=\"char\"/></signals>");
}

// Takes what one signal delivers: counts it and keeps the latest.
class Consumer : public Signal_PortOwner
{
public:
    Consumer()
        : Signal_PortOwner(UpdateRule_onNewData, false)
    {
    }
    ~Consumer() override
    {
        if (in)
            in->setConnection(nullptr);
    }
    bool attach(DataItem* signal)
    {
        in.reset(signal->createInputPort(this));
        return in && in->setConnection(signal);
    }
    bool connectInput(DataItem* signal) override { return in && in->setConnection(signal); }
    bool connectOutput(DataItem*) override { return false; }
    bool disconnectInput(DataItem*) override { return !in || in->setConnection(nullptr); }
    bool disconnectOutput(DataItem*) override { return true; }
    void reload() override {}
    QString name() const override { return QStringLiteral("consumer"); }
    int inputPortBufferDepth() override { return 0; }
    void receiveValue(Signal_PortIn*, quint64 value, bool) override
    {
        lastValue = value;
        ++count;
    }
    void receiveValue(Signal_PortIn*, qint64 value, bool) override
    {
        lastValue = quint64(value);
        ++count;
    }
    void receiveValue(Signal_PortIn*, float, bool) override { ++count; }
    void receiveValue(Signal_PortIn*, QByteArray bytes) override
    {
        lastBytes = bytes;
        ++count;
    }
    Signal_PortIn* inPort() override { return in.get(); }
    Signal_PortOut* outPort() override { return nullptr; }

    std::unique_ptr<Signal_PortIn> in;
    qint64 count = 0;
    quint64 lastValue = 0;
    QByteArray lastBytes;
};

// Writes byte arrays into a char signal.
class ByteWriter : public PortWriter<Signal_PortOutChar>
{
public:
    void writeBytes(const QByteArray& bytes) { out.setValue(bytes); }
};

// A signal pool and one mux-demux item on it, with one message read from
// its XML as a project file gives it.
class Bench
{
public:
    Bench()
    {
        QDomDocument document;
        document.setContent(signalsText());
        const QDomElement section = document.documentElement();
        pool.importProperties(section, fileVersion);
        for (QDomNode node = section.firstChild(); !node.isNull(); node = node.nextSibling())
            pool.importChildFromXmlX(node, fileVersion, -1);
    }
    ~Bench()
    {
        if (item) {
            item->connectInput(nullptr);
            item->connectOutput(nullptr);
            item->getPlugin()->deleteWidget(item);
        }
    }

    DataItem* signal(const QString& path)
    {
        QString rest = path;
        return pool.findChildByPath(rest);
    }

    // The message has `fields` uint8 fields, field k at byte k; a stream
    // message has one field on "stream".
    bool build(const char* direction, int fields, bool stream)
    {
        Plugin_GuiItem_Widget* prototype = benchItemTemplate(QStringLiteral("muxDemux"));
        if (!prototype)
            return false;
        item = prototype->clone();
        item->setDataItemPool(&pool);
        QString text = QStringLiteral("<message id=\"0x1234\" dir=\"%1\" length=\"%2\">")
                           .arg(QLatin1String(direction))
                           .arg(stream ? 0 : fields);
        if (stream) {
            text += QStringLiteral("<field name=\"stream\"/>");
        } else {
            for (int k = 0; k < fields; ++k)
                text += QStringLiteral("<field name=\"f%1\" bit-pos=\"%2\"/>").arg(k).arg(8 * k);
        }
        text += QStringLiteral("</message>");
        QDomDocument document;
        if (!document.setContent(text))
            return false;
        message = item->importChildFromXmlX(document.documentElement(), fileVersion, -1);
        if (!message || message->getTreeItemChildCount() != (stream ? 1 : fields))
            return false;
        if (stream)
            message->setKavrioProperty(QStringLiteral("stream"), true);
        return item->connectOutput(signal(QStringLiteral("out"))) && item->connectInput(signal(QStringLiteral("in")));
    }

    DataItemPool pool;
    Plugin_GuiItem_Widget* item = nullptr;
    AbstractTreeItem* message = nullptr;
};

QByteArray messageBytes(int payloadBytes)
{
    QByteArray bytes(payloadBytes + 2, '\0');
    bytes[0] = char(0x34);
    bytes[1] = char(0x12);
    for (int k = 2; k < bytes.size(); ++k)
        bytes[k] = char(k * 7);
    return bytes;
}

int messagesPerRound(int fields)
{
    return fields >= 64 ? 5000 : 40000;
}

// The reference: a memcpy of the message's bytes per message.
double memcpyRate(const QByteArray& bytes, int messages)
{
    std::vector<char> target(size_t(bytes.size()));
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < messages; ++i) {
        std::memcpy(target.data(), bytes.constData(), size_t(bytes.size()));
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    return messages / (double(clock.nsecsElapsed()) / 1e9);
}

void reportRounds(benchmark::State& state, BenchRounds& measured, bool carried)
{
    if (!carried) {
        state.SkipWithError("a round lost or changed messages");
        return;
    }
    measured.report(state, "muxdemux", "memcpy", "msg/s", 1.0, "intact");
}

// Mux: each value written into f0 sends the message once.
void BM_Mux(benchmark::State& state)
{
    const int fields = int(state.range(0));
    Bench bench;
    if (!bench.build("mux", fields, false)) {
        state.SkipWithError("no mux-demux item to build the message on");
        return;
    }
    Consumer consumer;
    PortWriter<Signal_PortOutUint8> writer;
    if (!consumer.attach(bench.signal(QStringLiteral("out"))) || !writer.connectOutput(bench.signal(QStringLiteral("f0")))) {
        state.SkipWithError("the signals would not connect");
        return;
    }
    const int messages = messagesPerRound(fields);
    const QByteArray reference = messageBytes(fields);
    quint64 value = 0;
    BenchRounds measured;
    bool carried = true;
    for (auto _ : state) {
        carried = measured.run(
            rounds,
            [&](bool& intact) {
                intact = true;
                return memcpyRate(reference, messages);
            },
            [&](bool& intact) {
                consumer.count = 0;
                QElapsedTimer clock;
                clock.start();
                for (int i = 0; i < messages; ++i)
                    writer.write(++value & 0xFF);
                const double rate = messages / (double(clock.nsecsElapsed()) / 1e9);
                intact = consumer.count == messages && consumer.lastBytes.size() == fields + 2
                         && quint8(consumer.lastBytes[2]) == (value & 0xFF);
                return rate;
            });
    }
    writer.disconnectOutput(nullptr);
    reportRounds(state, measured, carried);
}
BENCHMARK(BM_Mux)->ArgName("fields")->Arg(1)->Arg(8)->Arg(64)->Iterations(1)->Unit(benchmark::kMillisecond);

// Demux: each array written into data-in is unpacked into every field's
// signal, one consumer on each.
void BM_Demux(benchmark::State& state)
{
    const int fields = int(state.range(0));
    Bench bench;
    if (!bench.build("demux", fields, false)) {
        state.SkipWithError("no mux-demux item to build the message on");
        return;
    }
    std::vector<std::unique_ptr<Consumer>> consumers;
    for (int k = 0; k < fields; ++k) {
        consumers.push_back(std::make_unique<Consumer>());
        if (!consumers.back()->attach(bench.signal(QStringLiteral("f%1").arg(k)))) {
            state.SkipWithError("the signals would not connect");
            return;
        }
    }
    ByteWriter writer;
    if (!writer.connectOutput(bench.signal(QStringLiteral("in")))) {
        state.SkipWithError("the signals would not connect");
        return;
    }
    const int messages = messagesPerRound(fields);
    const QByteArray bytes = messageBytes(fields);
    BenchRounds measured;
    bool carried = true;
    for (auto _ : state) {
        carried = measured.run(
            rounds,
            [&](bool& intact) {
                intact = true;
                return memcpyRate(bytes, messages);
            },
            [&](bool& intact) {
                for (auto& consumer : consumers)
                    consumer->count = 0;
                QElapsedTimer clock;
                clock.start();
                for (int i = 0; i < messages; ++i)
                    writer.writeBytes(bytes);
                const double rate = messages / (double(clock.nsecsElapsed()) / 1e9);
                intact = true;
                for (int k = 0; k < fields; ++k)
                    intact = intact && consumers[size_t(k)]->count == messages
                             && consumers[size_t(k)]->lastValue == quint8(bytes[k + 2]);
                return rate;
            });
    }
    writer.disconnectOutput(nullptr);
    reportRounds(state, measured, carried);
}
BENCHMARK(BM_Demux)->ArgName("fields")->Arg(1)->Arg(8)->Arg(64)->Iterations(1)->Unit(benchmark::kMillisecond);

// A stream message: 64 bytes written into the field's signal go out as one
// message of 66 bytes.
void BM_MuxStream(benchmark::State& state)
{
    Bench bench;
    if (!bench.build("mux", 1, true)) {
        state.SkipWithError("no mux-demux item to build the message on");
        return;
    }
    Consumer consumer;
    ByteWriter writer;
    if (!consumer.attach(bench.signal(QStringLiteral("out"))) || !writer.connectOutput(bench.signal(QStringLiteral("stream")))) {
        state.SkipWithError("the signals would not connect");
        return;
    }
    const int messages = messagesPerRound(1);
    const QByteArray message = messageBytes(streamBytes);
    const QByteArray payload = message.mid(2);
    BenchRounds measured;
    bool carried = true;
    for (auto _ : state) {
        carried = measured.run(
            rounds,
            [&](bool& intact) {
                intact = true;
                return memcpyRate(message, messages);
            },
            [&](bool& intact) {
                consumer.count = 0;
                QElapsedTimer clock;
                clock.start();
                for (int i = 0; i < messages; ++i)
                    writer.writeBytes(payload);
                const double rate = messages / (double(clock.nsecsElapsed()) / 1e9);
                intact = consumer.count == messages && consumer.lastBytes == message;
                return rate;
            });
    }
    writer.disconnectOutput(nullptr);
    reportRounds(state, measured, carried);
}
BENCHMARK(BM_MuxStream)->ArgName("bytes")->Arg(streamBytes)->Iterations(1)->Unit(benchmark::kMillisecond);

// A stream message the other way: the 64 payload bytes of each array reach
// the field's signal whole.
void BM_DemuxStream(benchmark::State& state)
{
    Bench bench;
    if (!bench.build("demux", 1, true)) {
        state.SkipWithError("no mux-demux item to build the message on");
        return;
    }
    Consumer consumer;
    ByteWriter writer;
    if (!consumer.attach(bench.signal(QStringLiteral("stream"))) || !writer.connectOutput(bench.signal(QStringLiteral("in")))) {
        state.SkipWithError("the signals would not connect");
        return;
    }
    const int messages = messagesPerRound(1);
    const QByteArray message = messageBytes(streamBytes);
    BenchRounds measured;
    bool carried = true;
    for (auto _ : state) {
        carried = measured.run(
            rounds,
            [&](bool& intact) {
                intact = true;
                return memcpyRate(message, messages);
            },
            [&](bool& intact) {
                consumer.count = 0;
                QElapsedTimer clock;
                clock.start();
                for (int i = 0; i < messages; ++i)
                    writer.writeBytes(message);
                const double rate = messages / (double(clock.nsecsElapsed()) / 1e9);
                intact = consumer.count == messages && consumer.lastBytes == message.mid(2);
                return rate;
            });
    }
    writer.disconnectOutput(nullptr);
    reportRounds(state, measured, carried);
}
BENCHMARK(BM_DemuxStream)->ArgName("bytes")->Arg(streamBytes)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // The item templates stay until the program ends: they belong to the
    // plug-in, which stays loaded as long.
    return runWidgetBenchmarks(argc, argv);
}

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
#include "BenchSignalPool.h"
#include "BenchSignalReader.h"
#include "BenchWidgetMain.h"
#include "DataItem.h"
#include "DataItemPool.h"
#include "PluginInterface_GuiItem.h"
#include "Plugin_GuiItem_Widget.h"
#include "Signal_PortTyped.h"
#include "SignalFixtures.h"
#include "Version.h"

#include <QDomDocument>
#include <QElapsedTimer>
#include <QStringList>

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
struct Consumer
{
    Consumer()
    {
        reader.onScalar = [this](quint64 value) {
            lastValue = value;
            ++count;
        };
        reader.onBytes = [this](const QByteArray& bytes) {
            lastBytes = bytes;
            ++count;
        };
    }

    BenchSignalReader reader;
    qint64 count = 0;
    quint64 lastValue = 0;
    QByteArray lastBytes;
};

// A signal pool and one mux-demux item on it, with one message read from
// its XML as a project file gives it.
class Bench
{
public:
    Bench() { benchImportSignals(pool, signalsText()); }
    ~Bench()
    {
        consumers.clear();
        if (item) {
            item->connectInput(nullptr);
            item->connectOutput(nullptr);
            item->getPlugin()->deleteWidget(item);
        }
    }

    DataItem* signal(const QString& path) { return benchSignal(pool, path); }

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

    // Builds the message, puts a consumer on each of `consumed` and connects
    // `writer` to `written`; false, with the benchmark skipped, when any of
    // it fails.
    bool prepare(benchmark::State& state, const char* direction, int fields, bool stream,
                 const QStringList& consumed, Signal_PortOwner& writer, const QString& written)
    {
        if (!build(direction, fields, stream)) {
            state.SkipWithError("no mux-demux item to build the message on");
            return false;
        }
        for (const QString& path : consumed) {
            consumers.push_back(std::make_unique<Consumer>());
            if (!consumers.back()->reader.attach(signal(path))) {
                state.SkipWithError("the signals would not connect");
                return false;
            }
        }
        if (!writer.connectOutput(signal(written))) {
            state.SkipWithError("the signals would not connect");
            return false;
        }
        return true;
    }

    DataItemPool pool;
    Plugin_GuiItem_Widget* item = nullptr;
    AbstractTreeItem* message = nullptr;
    std::vector<std::unique_ptr<Consumer>> consumers;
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

// The rounds of one benchmark: `messages` calls of `send` in each measured
// round against a memcpy of `reference` per message; the consumers count
// afresh in each round and `intact` then judges what they took.
template <typename Send, typename Intact>
void measure(benchmark::State& state, Bench& bench, const QByteArray& reference, int messages, Send send,
             Intact intact)
{
    BenchRounds measured;
    bool carried = true;
    for (auto _ : state) {
        carried = measured.run(
            rounds,
            [&](bool& referenceIntact) {
                referenceIntact = true;
                return memcpyRate(reference, messages);
            },
            [&](bool& measuredIntact) {
                for (auto& consumer : bench.consumers)
                    consumer->count = 0;
                QElapsedTimer clock;
                clock.start();
                for (int i = 0; i < messages; ++i)
                    send();
                const double rate = messages / (double(clock.nsecsElapsed()) / 1e9);
                measuredIntact = intact();
                return rate;
            });
    }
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
    PortWriter<Signal_PortOutUint8> writer;
    if (!bench.prepare(state, "mux", fields, false, {QStringLiteral("out")}, writer, QStringLiteral("f0")))
        return;
    const Consumer& consumer = *bench.consumers.front();
    const int messages = messagesPerRound(fields);
    quint64 value = 0;
    measure(
        state, bench, messageBytes(fields), messages, [&] { writer.write(++value & 0xFF); },
        [&] {
            return consumer.count == messages && consumer.lastBytes.size() == fields + 2
                   && quint8(consumer.lastBytes[2]) == (value & 0xFF);
        });
}
BENCHMARK(BM_Mux)->ArgName("fields")->Arg(1)->Arg(8)->Arg(64)->Iterations(1)->Unit(benchmark::kMillisecond);

// Demux: each array written into data-in is unpacked into every field's
// signal, one consumer on each.
void BM_Demux(benchmark::State& state)
{
    const int fields = int(state.range(0));
    Bench bench;
    BenchByteWriter writer;
    QStringList fieldSignals;
    for (int k = 0; k < fields; ++k)
        fieldSignals << QStringLiteral("f%1").arg(k);
    if (!bench.prepare(state, "demux", fields, false, fieldSignals, writer, QStringLiteral("in")))
        return;
    const int messages = messagesPerRound(fields);
    const QByteArray bytes = messageBytes(fields);
    measure(
        state, bench, bytes, messages, [&] { writer.writeBytes(bytes); },
        [&] {
            bool intact = true;
            for (int k = 0; k < fields; ++k)
                intact = intact && bench.consumers[size_t(k)]->count == messages
                         && bench.consumers[size_t(k)]->lastValue == quint8(bytes[k + 2]);
            return intact;
        });
}
BENCHMARK(BM_Demux)->ArgName("fields")->Arg(1)->Arg(8)->Arg(64)->Iterations(1)->Unit(benchmark::kMillisecond);

// A stream message: 64 bytes written into the field's signal go out as one
// message of 66 bytes.
void BM_MuxStream(benchmark::State& state)
{
    Bench bench;
    BenchByteWriter writer;
    if (!bench.prepare(state, "mux", 1, true, {QStringLiteral("out")}, writer, QStringLiteral("stream")))
        return;
    const Consumer& consumer = *bench.consumers.front();
    const int messages = messagesPerRound(1);
    const QByteArray message = messageBytes(streamBytes);
    const QByteArray payload = message.mid(2);
    measure(
        state, bench, message, messages, [&] { writer.writeBytes(payload); },
        [&] { return consumer.count == messages && consumer.lastBytes == message; });
}
BENCHMARK(BM_MuxStream)->ArgName("bytes")->Arg(streamBytes)->Iterations(1)->Unit(benchmark::kMillisecond);

// A stream message the other way: the 64 payload bytes of each array reach
// the field's signal whole.
void BM_DemuxStream(benchmark::State& state)
{
    Bench bench;
    BenchByteWriter writer;
    if (!bench.prepare(state, "demux", 1, true, {QStringLiteral("stream")}, writer, QStringLiteral("in")))
        return;
    const Consumer& consumer = *bench.consumers.front();
    const int messages = messagesPerRound(1);
    const QByteArray message = messageBytes(streamBytes);
    measure(
        state, bench, message, messages, [&] { writer.writeBytes(message); },
        [&] { return consumer.count == messages && consumer.lastBytes == message.mid(2); });
}
BENCHMARK(BM_DemuxStream)->ArgName("bytes")->Arg(streamBytes)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // The item templates stay until the program ends: they belong to the
    // plug-in, which stays loaded as long.
    return runWidgetBenchmarks(argc, argv);
}

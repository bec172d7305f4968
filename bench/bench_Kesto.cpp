// The Kesto core, loaded from the real protocol plug-in, against the test's
// register simulator answering in-process on the core's own signals: a read
// request leaves on data-out, the simulator answers its echo and SPI-frame
// lines into data-in, the core resends, and the value lands in the register
// signal. Read cycles per second beside a Generic get request answered by one
// line on the same kind of signals, in alternating rounds. Frame texts per
// second beside a bare bitwise CRC-8 of the same words.
#include "BenchPluginMain.h"
#include "BenchRounds.h"
#include "BenchSignalReader.h"
#include "KestoSimulator.h"
#include "PProtocol_Kesto_Frame.h"
#include "Plugin_Protocol_Core.h"
#include "SignalFixtures.h"
#include "TestProject.h"

#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

const int cyclesPerRound = 20000;
const int rounds = 5;

QString projectText(const QString& protocol)
{
    return QStringLiteral(R"xml(<root>
  <signals>
    <var name="rx" type="char"/><var name="tx" type="char"/><var name="other" type="char"/>
    <var name="ecu" type="device">
      <var name="r05" type="register" data-size="16" offset="5"/>
      <var name="v" type="uint16" offset="100"/>
    </var>
  </signals>
  <protocolEngine>%1</protocolEngine></root>)xml")
        .arg(protocol);
}

const QString kestoProtocol = QStringLiteral(R"xml(
    <protocol plugin="PProtocol_Basic::kesto" name="bench" data-in="rx" data-out="tx" default-receive="other"
              eol="\n" get-timeout="10">
      <target apply-to="{register}">
        <get send="R [mosiRx]\n"/>
        <set send="W [mosiTx]\n"/>
        <data receive="E (.*)" var="frame" signal="" set="" info="echo"/>
        <data receive="S (.*)" var="frame" signal="{device.name:ecu}" set="{:value}" info="spi-frame"/>
      </target>
    </protocol>)xml");

const QString genericProtocol = QStringLiteral(R"xml(
    <protocol plugin="PProtocol_Basic::generic" name="bench" data-in="rx" data-out="tx" default-receive="other"
              eol="\n">
      <target apply-to="{uint16}">
        <get send="G {.name}\n"/>
        <data receive="V=([0-9]+)" var="{:value}" signal="{device.name:ecu}\{.name:v}" set="{:value}"/>
      </target>
    </protocol>)xml");

// A loaded project whose data-out goes to a peer and whose data-in the peer
// writes; the peer's answers are handed in only after the write that caused
// them returns, as a port's next readyRead would.
struct Link
{
    std::unique_ptr<TestProject> project = std::make_unique<TestProject>();
    BenchSignalReader out;
    BenchSignalReader value;
    RecordingOwner in{QStringLiteral("peer")};
    QByteArray pending;
    std::function<QByteArray(const QByteArray&)> peer;
    quint64 lastValue = 0;
    int values = 0;

    bool load(const QString& protocol, const char* valueSignal)
    {
        if (!project->load(projectText(protocol)) || !project->core())
            return false;
        out.onBytes = [this](const QByteArray& bytes) { pending += peer(bytes); };
        value.onScalar = [this](quint64 number) {
            lastValue = number;
            ++values;
        };
        return out.attach(project->signal(QStringLiteral("tx")))
               && value.attach(project->signal(QString::fromLatin1(valueSignal)))
               && in.attach(project->signal(QStringLiteral("rx")));
    }

    void answer()
    {
        while (!pending.isEmpty()) {
            const QByteArray chunk = pending;
            pending.clear();
            in.write(chunk);
        }
    }
};

// Requests per second; intact when each request brought its own value.
double round(Link& link, DataItem* requested, const std::function<void(quint16)>& setValue, bool& intact)
{
    intact = true;
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < cyclesPerRound; ++i) {
        const quint16 expected = quint16(i * 7 + 1);
        setValue(expected);
        const int before = link.values;
        requested->sendGetRequest();
        link.answer();
        intact = intact && link.values == before + 1 && link.lastValue == expected;
    }
    return cyclesPerRound / (double(clock.nsecsElapsed()) * 1e-9);
}

void BM_KestoReadCycles(benchmark::State& state)
{
    KestoSimulator simulator;
    Link kesto;
    kesto.peer = [&](const QByteArray& bytes) { return simulator.feed(bytes); };
    quint16 genericValue = 0;
    Link generic;
    generic.peer = [&](const QByteArray&) { return "V=" + QByteArray::number(genericValue) + "\n"; };
    if (!kesto.load(kestoProtocol, "ecu.r05") || !generic.load(genericProtocol, "ecu.v")) {
        state.SkipWithError("a project did not load");
        return;
    }
    DataItem* r05 = kesto.project->signal(QStringLiteral("ecu.r05"));
    DataItem* v = generic.project->signal(QStringLiteral("ecu.v"));
    BenchRounds measured;
    bool carried = true;
    for (auto _ : state) {
        carried = measured.run(
            rounds,
            [&](bool& intact) { return round(generic, v, [&](quint16 value) { genericValue = value; }, intact); },
            [&](bool& intact) {
                return round(kesto, r05, [&](quint16 value) { simulator.memory[5] = value; }, intact);
            });
    }
    if (!carried) {
        state.SkipWithError("a round failed");
        return;
    }
    measured.report(state, "kesto_read", "generic_get", "cycles/s", 1.0, "intact");
}
BENCHMARK(BM_KestoReadCycles)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

const int wordsPerRound = 1 << 20;

void BM_KestoFrameTexts(benchmark::State& state)
{
    BenchRounds measured;
    for (auto _ : state) {
        measured.run(
            rounds,
            [](bool& intact) {
                intact = true;
                QElapsedTimer clock;
                clock.start();
                unsigned sum = 0;
                for (quint32 word = 0; word < quint32(wordsPerRound); ++word)
                    sum += KestoSimulator::crc8(word * 16u);
                benchmark::DoNotOptimize(sum);
                return wordsPerRound / (double(clock.nsecsElapsed()) * 1e-9);
            },
            [](bool& intact) {
                QElapsedTimer clock;
                clock.start();
                unsigned sum = 0;
                for (quint32 word = 0; word < quint32(wordsPerRound); ++word)
                    sum += uchar(PProtocol_Kesto_Frame::text(word * 16u).at(1));
                benchmark::DoNotOptimize(sum);
                const double rate = wordsPerRound / (double(clock.nsecsElapsed()) * 1e-9);
                intact = PProtocol_Kesto_Frame::text(0x0B1234) == "940b1234";
                return rate;
            });
    }
    measured.report(state, "frame_text", "bare_crc8", "words/s", 1.0, "intact");
}
BENCHMARK(BM_KestoFrameTexts)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return runPluginBenchmarks(argc, argv);
}

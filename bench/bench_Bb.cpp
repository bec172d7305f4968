// The Bb link: two engines wired ring to ring on a driven clock, in one
// thread, carry 9-byte messages (one typed value) and 632-byte messages (a
// full target buffer); messages per second, data megabytes per second and
// engine ticks per message (one tick steps both engines). The reference
// moves the same message bytes through the same kind of rings, twice (out
// and back in), without the protocol. Then an idle Bb core loaded from the
// real plug-in: its share of one CPU core over 10 s of the event loop,
// against the same event loop without a core.
#include "BbClock.h"
#include "BbLink.h"
#include "BenchPluginMain.h"
#include "BenchRounds.h"
#include "Fifo.h"
#include "Plugin_Protocol_Core.h"
#include "TestProject.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

struct Engines
{
    Engines()
    {
        BbLink_init(&a, 2000);
        BbLink_init(&b, 2000);
        BbLink_setClock(&a, &clock);
        BbLink_setClock(&b, &clock);
        BbLink_registerClient(&a, &sender, 1, 2, senderBuffer.data(), 640);
        BbLink_registerClient(&b, &receiver, 2, 1, receiverBuffer.data(), 640);
    }
    ~Engines()
    {
        BbLink_unregisterClient(&sender);
        BbLink_unregisterClient(&receiver);
        BbLink_destroy(&a);
        BbLink_destroy(&b);
    }

    // One tick: a step of each engine, then the bytes cross over.
    void tick()
    {
        BbLink_process(&a);
        BbLink_process(&b);
        std::uint8_t bytes[BbLink::ringSize];
        for (auto [from, to] : {std::make_pair(&a, &b), std::make_pair(&b, &a)}) {
            const int count = std::min(BbLink::ringSize - to->receiveFifo->getCount(), from->sendFifo->getCount());
            from->sendFifo->read(bytes, count, 0);
            to->receiveFifo->write(bytes, count, 0);
        }
        clock.advance(1);
        ++ticks;
    }

    BbClock clock = BbClock::driven(0);
    BbLink a;
    BbLink b;
    BbLink_Client sender;
    BbLink_Client receiver;
    std::vector<std::uint8_t> senderBuffer = std::vector<std::uint8_t>(640);
    std::vector<std::uint8_t> receiverBuffer = std::vector<std::uint8_t>(640);
    long long ticks = 0;
};

std::vector<std::uint8_t> messageData(int size, int seed)
{
    std::vector<std::uint8_t> data(size);
    for (int i = 0; i < size; ++i)
        data[i] = std::uint8_t(i * 13 + seed);
    return data;
}

// Messages per second through the link; `intact` when every message
// arrived whole and in order.
double linkRound(Engines& engines, int size, int messages, bool& intact)
{
    intact = true;
    QElapsedTimer clock;
    clock.start();
    for (int m = 0; m < messages; ++m) {
        const std::vector<std::uint8_t> data = messageData(size, m);
        if (!BbLink_prepareSend(&engines.sender, 0x1001, data.data(), std::uint32_t(size))
            || !BbLink_send(&engines.sender))
            return -1;
        std::uint16_t id = 0;
        const std::uint8_t* received = nullptr;
        std::uint32_t length = 0;
        int guard = 0;
        while (!BbLink_getMessage(&engines.receiver, &id, &received, &length) || engines.sender.sendWaiting) {
            engines.tick();
            if (++guard > 10000)
                return -1;
        }
        intact = intact && length == std::uint32_t(size) && std::memcmp(received, data.data(), size_t(size)) == 0;
        BbLink_releaseMessage(&engines.receiver);
    }
    return messages / (clock.nsecsElapsed() * 1e-9);
}

// The same bytes through two rings, out and back in, without the protocol.
double ringRound(int size, int messages, bool& intact)
{
    Fifo out(BbLink::ringSize, 1);
    Fifo in(BbLink::ringSize, 1);
    std::vector<std::uint8_t> received(size + 8);
    intact = true;
    QElapsedTimer clock;
    clock.start();
    for (int m = 0; m < messages; ++m) {
        const std::vector<std::uint8_t> data = messageData(size, m);
        int offset = 0;
        while (offset < size) {
            const int chunk = std::min(size - offset, BbLink::ringSize);
            out.write(data.data() + offset, chunk, 0);
            std::uint8_t bytes[BbLink::ringSize];
            out.read(bytes, chunk, 0);
            in.write(bytes, chunk, 0);
            in.read(received.data() + offset, chunk, 0);
            offset += chunk;
        }
        intact = intact && std::memcmp(received.data(), data.data(), size_t(size)) == 0;
    }
    return messages / (clock.nsecsElapsed() * 1e-9);
}

void BM_BbLinkMessages(benchmark::State& state)
{
    const int size = int(state.range(0));
    const int messages = size < 100 ? 20000 : 3000;
    BenchRounds rounds;
    long long ticks = 0;
    long long carried = 0;
    for (auto _ : state) {
        const bool ran = rounds.run(
            5, [&](bool& intact) { return ringRound(size, messages, intact); },
            [&](bool& intact) {
                Engines engines;
                const double rate = linkRound(engines, size, messages, intact);
                ticks += engines.ticks;
                carried += messages;
                return rate;
            });
        if (!ran) {
            state.SkipWithError("a message did not arrive");
            return;
        }
    }
    rounds.report(state, "bb", "rings", "msg_per_s", 1.0, "intact");
    const double rate = state.counters["bb_msg_per_s"];
    state.counters["bb_MB_per_s"] = rate * size / 1e6;
    state.counters["ticks_per_msg"] = double(ticks) / double(carried);
}
BENCHMARK(BM_BbLinkMessages)->ArgName("bytes")->Arg(9)->Arg(632)->Iterations(1)->Unit(benchmark::kMillisecond);

// Share of one CPU core used while the event loop runs for `seconds`.
double cpuShare(int seconds)
{
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    QElapsedTimer wall;
    wall.start();
    QEventLoop loop;
    QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
    loop.exec();
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    auto micros = [](const timeval& time) { return double(time.tv_sec) * 1e6 + double(time.tv_usec); };
    const double used = micros(after.ru_utime) - micros(before.ru_utime) + micros(after.ru_stime) - micros(before.ru_stime);
    return used / (wall.nsecsElapsed() * 1e-3);
}

void BM_BbIdleCore(benchmark::State& state)
{
    TestProject project;
    if (!project.load(QStringLiteral(R"xml(<root>
  <signals><var name="rx" type="char"/><var name="tx" type="char"/><var name="v" type="uint16"/></signals>
  <protocolEngine>
    <protocol plugin="PProtocol_Basic::bb" name="idle" data-in="rx" data-out="tx">
      <target local-port="1" remote-port="2" signal-in="v" signal-out="v"/>
    </protocol>
  </protocolEngine></root>)xml"))
        || !project.core()) {
        state.SkipWithError("the Bb core did not load");
        return;
    }
    double share = 0;
    for (auto _ : state)
        share = cpuShare(10);
    project.close();
    const double reference = cpuShare(3);
    state.counters["idle_core_cpu_percent"] = share * 100.0;
    state.counters["empty_loop_cpu_percent"] = reference * 100.0;
}
BENCHMARK(BM_BbIdleCore)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv)
{
    return runPluginBenchmarks(argc, argv);
}

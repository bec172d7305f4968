// Throughput of Fifo between one writer and one reader thread, next to a
// plain memcpy loop over the same bytes measured in the same run.
#include "Fifo.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

namespace {

constexpr int fifoSize = 64 * 1024;
constexpr int elementSize = 8;

// MB/s of copying `total` bytes in pieces of `transfer` out of a ring of
// fifoSize bytes, the work the buffer does without locks or threads.
double memcpyMegabytesPerSecond(long long total, int transfer)
{
    std::vector<unsigned char> ring(fifoSize, 0x5A);
    std::vector<unsigned char> out(static_cast<size_t>(transfer));
    int position = 0;
    const auto start = std::chrono::steady_clock::now();
    for (long long copied = 0; copied < total; copied += transfer) {
        std::memcpy(out.data(), ring.data() + position, size_t(transfer));
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
        position += transfer;
        if (position + transfer > fifoSize)
            position = 0;
    }
    const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
    return double(total) / seconds.count() / 1e6;
}

// The benchmark thread is the reader; each iteration reads one transfer. A
// writer thread keeps the buffer fed with transfers of the same size.
void BM_FifoWriterToReader(benchmark::State& state)
{
    const int transfer = int(state.range(0));
    Fifo fifo(fifoSize, elementSize);
    std::atomic<bool> stop{false};

    std::thread writer([&] {
        const std::vector<unsigned char> chunk(static_cast<size_t>(transfer), 0x5A);
        while (!stop.load(std::memory_order_relaxed)) {
            int left = transfer;
            // A bounded wait, so the writer sees `stop` once the reader quits.
            while (left > 0 && !stop.load(std::memory_order_relaxed))
                left = fifo.write(chunk.data() + (transfer - left), left, 10);
        }
    });

    std::vector<unsigned char> in(static_cast<size_t>(transfer));
    long long failed = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        failed += fifo.read(in.data(), transfer, -1);
        benchmark::DoNotOptimize(in.data());
        benchmark::ClobberMemory();
    }
    const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
    stop.store(true);
    writer.join();
    if (failed != 0)
        state.SkipWithError("a read with no time-out came back incomplete");

    const long long total = (long long)state.iterations() * transfer;
    const double reference = memcpyMegabytesPerSecond(total, transfer);
    state.counters["MB/s"] = double(total) / seconds.count() / 1e6;
    state.counters["memcpy_MB/s"] = reference;
}

BENCHMARK(BM_FifoWriterToReader)
    ->Arg(8)
    ->Arg(4096)
    ->UseRealTime()
    ->MinTime(1.0)
    ->Unit(benchmark::kNanosecond);

} // namespace

BENCHMARK_MAIN();

// The Generic core's decoder, loaded from the real protocol plug-in: lines
// per second from decode() into a uint16 signal, with 1, 20 or 100 data
// children where only the last one matches, fed in 4096-byte and in 1-byte
// chunks. The reference splits the same bytes at the eol with
// QByteArray::split in the same run.
#include "BenchPluginMain.h"
#include "DataItem.h"
#include "Plugin_Protocol_Core.h"
#include "TestProject.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>

namespace {

const int linesPerRound = 20000;

QString projectText(int dataChildren)
{
    QString data;
    // Decoys first: valid data children whose expressions never match.
    for (int i = 1; i < dataChildren; ++i)
        data += QStringLiteral(R"xml(<data receive="A%1=([0-9]+)" var="{:value}" signal="{.name:v}" set="{:value}"/>)xml")
                    .arg(i);
    data += QStringLiteral(R"xml(<data receive="V=([0-9]+)" var="{:value}" signal="{.name:v}" set="{:value}"/>)xml");
    return QStringLiteral(R"xml(<root>
  <signals><var name="rx" type="char"/><var name="other" type="char"/><var name="v" type="uint16"/></signals>
  <protocolEngine>
    <protocol plugin="PProtocol_Basic::generic" name="bench" data-in="rx" default-receive="other" eol="\n">
      <target apply-to="{uint16:v}">%1</target>
    </protocol>
  </protocolEngine></root>)xml")
        .arg(data);
}

QByteArray lines()
{
    QByteArray bytes;
    for (int i = 0; i < linesPerRound; ++i)
        bytes += "V=" + QByteArray::number(i % 65536) + "\n";
    return bytes;
}

// One loaded project per number of data children, kept for the whole run and
// closed before the plug-in goes.
std::map<int, std::unique_ptr<TestProject>> projects;

Plugin_Protocol_Core* core(int dataChildren)
{
    auto& project = projects[dataChildren];
    if (!project) {
        project = std::make_unique<TestProject>();
        if (!project->load(projectText(dataChildren)) || !project->core()) {
            std::fprintf(stderr, "bench_GenericDecoder: the Generic core did not load\n");
            std::exit(1);
        }
    }
    return project->core();
}

void BM_GenericDecode(benchmark::State& state)
{
    Plugin_Protocol_Core* decoder = core(int(state.range(0)));
    const int chunkSize = int(state.range(1));
    const QByteArray bytes = lines();
    for (auto _ : state) {
        for (int offset = 0; offset < bytes.size(); offset += chunkSize) {
            // A view of the bytes, as a port's read buffer would be handed on.
            QByteArray chunk = QByteArray::fromRawData(bytes.constData() + offset,
                                                       std::min(chunkSize, bytes.size() - offset));
            decoder->decode(chunk);
        }
    }
    state.SetItemsProcessed(state.iterations() * linesPerRound);
}
BENCHMARK(BM_GenericDecode)
    ->ArgNames({"data", "chunk"})
    ->Args({1, 4096})
    ->Args({20, 4096})
    ->Args({100, 4096})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond);

void BM_ReferenceSplit(benchmark::State& state)
{
    const QByteArray bytes = lines();
    for (auto _ : state) {
        QList<QByteArray> parts = bytes.split('\n');
        benchmark::DoNotOptimize(parts);
    }
    state.SetItemsProcessed(state.iterations() * linesPerRound);
}
BENCHMARK(BM_ReferenceSplit)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return runPluginBenchmarks(argc, argv, [] { projects.clear(); });
}

// Opening and closing large projects in a shown workbench window (central
// object, docks, browser model), as the main window opens and closes them:
//  - 500, 5,000 and 20,000 labels, each bound to a signal of its own;
//  - a mixed panel of groups of labels, tabs whose pages hold labels, and
//    graphs with a channel, at 500 and 5,000 items;
// each load next to QDomDocument::setContent of the same bytes. A close is
// timed with the deletions it puts off. The panel's paints are counted
// while the load runs (goal: none) and while the window then settles (goal:
// one). Goals: close of 20,000 labels at most 45x close of 500 (the counter
// "close/close@500", when the 500 case ran first), load of 5,000 at most 8x
// setContent. Rounds alternate parse, load and close; their medians count,
// each step in the GUI thread's CPU time, started with the heap settled.
#include "BenchHeap.h"
#include "BenchProjectFile.h"
#include "BenchStepClock.h"
#include "BenchWidgetMain.h"
#include "BenchWorkbench.h"

#include <QDomDocument>
#include <QEvent>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <vector>

namespace {

// The mixed panel: blocks of ten items, each a group of three labels, a tab
// with one page of two labels and a graph with one channel; every label and
// channel bound to a signal of its own. `items` is rounded down to blocks.
QString mixedProjectText(int items)
{
    QString signalsText;
    QString layout;
    int signal = 0;
    const auto bound = [&signalsText, &signal](const char* tag) {
        signalsText += benchSignal(signal);
        return QStringLiteral("<%1 data-in=\"s%2\"/>").arg(QLatin1String(tag)).arg(signal++);
    };
    for (int block = 0; block < items / 10; ++block) {
        layout += QStringLiteral("<group title=\"Group %1\">").arg(block);
        for (int i = 0; i < 3; ++i)
            layout += bound("label");
        layout += QStringLiteral("</group><tab><tabPage title=\"Page %1\">").arg(block);
        for (int i = 0; i < 2; ++i)
            layout += bound("label");
        layout += QStringLiteral("</tabPage></tab><graph title=\"Trend %1\">").arg(block);
        layout += bound("channel");
        layout += QStringLiteral("</graph>");
    }
    return projectFileText(signalsText, layout);
}

// Counts the paint events of the panel (the project's GUI item root),
// whichever panel the open project has.
class PanelPaints : public QObject
{
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && watched->inherits("GuiItemPool"))
            ++paints;
        return false;
    }
    int paints = 0;
};

// Rounds by size. Every size gets three at least and counts their median:
// a first round also pays for the fresh memory pages that later rounds
// reuse, so a single round would not compare with the others.
int roundsFor(int items)
{
    return items <= 500 ? 9 : 3;
}

// The close medians of the label cases, by size, for the growth counter.
std::map<int, double>& labelCloseMedians()
{
    static std::map<int, double> medians;
    return medians;
}

void measure(benchmark::State& state, const QByteArray& bytes, bool labels)
{
    const int items = int(state.range(0));
    BenchWorkbench bench(QStringLiteral("project.Kavrio"), bytes, QSize(1200, 900));
    if (!bench.written) {
        state.SkipWithError("the project file could not be written");
        return;
    }
    bench.window.show();
    benchDrainEvents();
    PanelPaints panelPaints;
    qApp->installEventFilter(&panelPaints);

    std::vector<double> parse;
    std::vector<double> load;
    std::vector<double> close;
    std::vector<double> paintsInLoad;
    std::vector<double> paintsAfterLoad;
    for (auto _ : state) {
        for (int round = 0; round < roundsFor(items); ++round) {
            // Each step starts with the heap settled, so that it does not pay
            // for the freeing that the step before it put off.
            benchSettleHeap();
            BenchStepClock clock;
            {
                QDomDocument document;
                benchmark::DoNotOptimize(document.setContent(bytes));
            }
            parse.push_back(clock.milliseconds());

            panelPaints.paints = 0;
            benchSettleHeap();
            clock.restart();
            const bool loaded = bench.map->load(bench.path);
            load.push_back(clock.milliseconds());
            paintsInLoad.push_back(panelPaints.paints);
            if (!loaded || bench.root()->loadHadErrors) {
                state.SkipWithError("the project did not load");
                qApp->removeEventFilter(&panelPaints);
                return;
            }
            panelPaints.paints = 0;
            benchDrainEvents();
            paintsAfterLoad.push_back(panelPaints.paints);

            benchSettleHeap();
            clock.restart();
            bench.close();
            close.push_back(clock.milliseconds());
        }
    }
    qApp->removeEventFilter(&panelPaints);

    const double parseMs = benchMedian(parse);
    const double loadMs = benchMedian(load);
    const double closeMs = benchMedian(close);
    state.counters["setContent_ms"] = parseMs;
    state.counters["load_ms"] = loadMs;
    state.counters["close_ms"] = closeMs;
    state.counters["load/setContent"] = loadMs / parseMs;
    state.counters["close/setContent"] = closeMs / parseMs;
    state.counters["panel paints in load"] = *std::max_element(paintsInLoad.begin(), paintsInLoad.end());
    state.counters["panel paints after load"] = benchMedian(paintsAfterLoad);
    if (labels) {
        labelCloseMedians()[items] = closeMs;
        const auto smallest = labelCloseMedians().find(500);
        if (smallest != labelCloseMedians().end() && smallest->second > 0)
            state.counters["close/close@500"] = closeMs / smallest->second;
    }
}

void BM_LoadAndCloseLabels(benchmark::State& state)
{
    measure(state, projectText(int(state.range(0))).toUtf8(), true);
}
BENCHMARK(BM_LoadAndCloseLabels)
    ->Arg(500)
    ->Arg(5000)
    ->Arg(20000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_LoadAndCloseMixedPanel(benchmark::State& state)
{
    measure(state, mixedProjectText(int(state.range(0))).toUtf8(), false);
}
BENCHMARK(BM_LoadAndCloseMixedPanel)->Arg(500)->Arg(5000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return runWidgetBenchmarks(argc, argv);
}

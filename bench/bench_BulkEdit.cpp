// Edits of a whole filled group in a shown workbench window, as the user
// makes them: the browser's "Remove all childs" on a group of labels, and a
// replace of that group by a new one (a kind dropped from the tool box onto
// it), which takes the labels over. Each is timed with the deletions and the
// shows it puts off, at 2,000 and 10,000 labels, next to QDomDocument's
// setContent of the project's bytes in the same round (a bare move of shown
// QLabels between layouts is no reference: Qt itself grows faster than N
// there). Goal: both cost about N, so the ratio to the reference stays
// about the same from one size to the other ("edit/reference"), and the
// bigger size costs about five times the smaller ("edit/edit@2000"). Each step runs in
// the GUI thread's CPU time, started with the heap settled; the medians of
// the rounds count.
#include "BenchHeap.h"
#include "BenchProjectFile.h"
#include "BenchStepClock.h"
#include "BenchWidgetMain.h"
#include "BenchWorkbench.h"

#include "BrowserBox.h"
#include "BrowserTreeModel.h"
#include "Plugin_GuiItem_Widget.h"
#include "Version.h"

#include <QDomDocument>
#include <QSortFilterProxyModel>
#include <QTreeView>

#include <benchmark/benchmark.h>

#include <map>
#include <vector>

namespace {

// A label above a group of `count` labels, each bound to a signal of its own.
QByteArray groupProjectText(int count)
{
    QString signalsText;
    QString items;
    for (int i = 0; i < count; ++i) {
        signalsText += benchSignal(i);
        items += QStringLiteral("<label data-in=\"s%1\"/>").arg(i);
    }
    return projectFileText(signalsText, QStringLiteral("<label id=\"above\" title=\"Above\"/><group id=\"filled\" "
                                                       "title=\"Filled\">%1</group>")
                                            .arg(items))
        .toUtf8();
}

int roundsFor(int items)
{
    return items <= 2000 ? 3 : 2;
}

enum class Edit { removeAll, replace };

std::map<int, double>& editMedians(Edit edit)
{
    static std::map<Edit, std::map<int, double>> medians;
    return medians[edit];
}

Plugin_GuiItem_Widget* filledGroup(BenchWorkbench& bench)
{
    return bench.window.findChild<Plugin_GuiItem_Widget*>(QStringLiteral("filled"));
}

// The browser's "Remove all childs" on the group, with its row current.
bool removeAllFromBrowser(BenchWorkbench& bench, Plugin_GuiItem_Widget* group)
{
    auto* browser = bench.window.findChild<BrowserBox*>(QStringLiteral("__browserBox"));
    if (!browser)
        return false;
    QTreeView* tree = browser->getTreeView();
    auto* filter = qobject_cast<QSortFilterProxyModel*>(tree->model());
    if (!filter)
        return false;
    const QModelIndex row = filter->mapFromSource(bench.root()->model->findIndex(group, true));
    if (!row.isValid())
        return false;
    tree->setCurrentIndex(row);
    browser->onRemoveAll();
    benchDrainEvents();
    return true;
}

// The group replaced by a new group, as a drop of the tool box's kind on it
// asks for it.
void replaceByNewGroup(Plugin_GuiItem_Widget* group)
{
    QDomDocument kind;
    kind.setContent(QStringLiteral("<group title=\"Replaced\"/>"));
    emit group->swap(group, kind.documentElement(), Version::program());
    benchDrainEvents();
}

void measure(benchmark::State& state, Edit edit)
{
    const int items = int(state.range(0));
    const QByteArray bytes = groupProjectText(items);
    BenchWorkbench bench(QStringLiteral("group.Kavrio"), bytes, QSize(1200, 900));
    if (!bench.written) {
        state.SkipWithError("the project file could not be written");
        return;
    }
    bench.window.show();
    benchDrainEvents();

    std::vector<double> reference;
    std::vector<double> measured;
    for (auto _ : state) {
        for (int round = 0; round < roundsFor(items); ++round) {
            {
                benchSettleHeap();
                BenchStepClock clock;
                QDomDocument document;
                benchmark::DoNotOptimize(document.setContent(bytes));
                reference.push_back(clock.milliseconds());
            }

            if (!bench.map->load(bench.path) || bench.root()->loadHadErrors) {
                state.SkipWithError("the project did not load");
                return;
            }
            benchDrainEvents();
            Plugin_GuiItem_Widget* group = filledGroup(bench);
            if (!group || group->getTreeItemChildCount() != items) {
                state.SkipWithError("the group is not filled");
                return;
            }
            benchSettleHeap();
            BenchStepClock clock;
            if (edit == Edit::removeAll) {
                if (!removeAllFromBrowser(bench, group)) {
                    state.SkipWithError("the group has no row in the browser");
                    return;
                }
            } else {
                replaceByNewGroup(group);
            }
            measured.push_back(clock.milliseconds());

            // Done as asked: the group empty, or replaced by one holding all.
            Plugin_GuiItem_Widget* after = filledGroup(bench);
            const bool done = edit == Edit::removeAll
                                  ? after == group && after->getTreeItemChildCount() == 0
                                  : after && after != group && after->getTreeItemChildCount() == items;
            if (!done) {
                state.SkipWithError("the edit was not made");
                return;
            }
            bench.close();
        }
    }

    const double referenceMs = benchMedian(reference);
    const double editMs = benchMedian(measured);
    state.counters["reference_ms"] = referenceMs;
    state.counters["edit_ms"] = editMs;
    state.counters["edit/reference"] = referenceMs > 0 ? editMs / referenceMs : 0;
    editMedians(edit)[items] = editMs;
    const auto smallest = editMedians(edit).find(2000);
    if (items != 2000 && smallest != editMedians(edit).end() && smallest->second > 0)
        state.counters["edit/edit@2000"] = editMs / smallest->second;
}

void BM_RemoveAllFromBrowser(benchmark::State& state)
{
    measure(state, Edit::removeAll);
}
BENCHMARK(BM_RemoveAllFromBrowser)->Arg(2000)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReplaceFilledGroup(benchmark::State& state)
{
    measure(state, Edit::replace);
}
BENCHMARK(BM_ReplaceFilledGroup)->Arg(2000)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return runWidgetBenchmarks(argc, argv);
}

// The tree view item of the real GUI item plug-in in a shown workbench
// window, over a project of 1,000 signals (10 groups of 100 uint16 signals
// with live update on), every row on the item's tree expanded: a 10 kHz
// stream (10 writes on a 1 ms timer) for 2 s, each write to the next signal
// in turn through its writer port, as the data road writes them. Figures:
// writes per second absorbed, paints of the tree per second (goal: at most
// 60, repaints coalesced), and whether the last value shows; next to the
// same stream of value updates into a QStandardItemModel of the same rows
// behind a shown QTreeView. The plug-in is loaded from the plug-in folder.
#include "BenchSignalWriters.h"
#include "BenchStream.h"
#include "BenchWidgetMain.h"
#include "BenchWorkbench.h"
#include "BrowserTreeModelItem.h"
#include "GuiItemPool.h"
#include "Plugin_GuiItem_Widget.h"

#include <QStandardItemModel>
#include <QTreeView>

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr int groupCount = 10;
constexpr int signalsPerGroup = 100;
constexpr int signalCount = groupCount * signalsPerGroup;

QByteArray projectBytes()
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><root version=\"2.38\"><signals>%1</signals>"
                          "<layout><tree id=\"signalTree\"/></layout><config/></root>")
        .arg(benchSignalGroups(groupCount, signalsPerGroup))
        .toUtf8();
}

// The main window with its central object, the project loaded and shown.
struct Workbench : BenchWorkbench
{
    Workbench()
        : BenchWorkbench(QStringLiteral("tree.Kavrio"), projectBytes(), QSize(800, 900))
    {
        window.show();
        loaded = written && map->load(path) && root()->dataItemPool;
        benchDrainEvents();
    }

    QTreeView* tree() const
    {
        auto* item = root()->layout ? root()->layout->findChild<Plugin_GuiItem_Widget*>(QStringLiteral("signalTree"))
                                    : nullptr;
        return item ? item->findChild<QTreeView*>(QStringLiteral("__tree")) : nullptr;
    }

    bool loaded = false;
};

// The value cell showing the signal in the view's model.
QModelIndex valueCellOf(QTreeView* tree, DataItem* signal)
{
    const QAbstractItemModel* model = tree->model();
    const QModelIndex signalRoot = model->index(0, 0);
    for (int group = 0; group < model->rowCount(signalRoot); ++group) {
        const QModelIndex groupRow = model->index(group, 0, signalRoot);
        for (int row = 0; row < model->rowCount(groupRow); ++row) {
            const QModelIndex index = model->index(row, 0, groupRow);
            if (index.data(BrowserTreeModelItem::ObjectPointerRole).value<AbstractTreeItem*>() == signal)
                return index.siblingAtColumn(2);
        }
    }
    return QModelIndex();
}

void BM_TreeViewStream10kHz(benchmark::State& state)
{
    Workbench workbench;
    QTreeView* tree = workbench.loaded ? workbench.tree() : nullptr;
    if (!tree) {
        state.SkipWithError("the project or its tree view did not load");
        return;
    }
    BenchSignalWriters writers(workbench.root()->dataItemPool, groupCount, signalsPerGroup);
    if (!writers.complete()) {
        state.SkipWithError("a signal refused its writer");
        return;
    }
    tree->expandAll();
    benchDrainEvents();
    if (tree->model()->rowCount(tree->model()->index(0, 0)) != groupCount) {
        state.SkipWithError("the tree does not show the signal groups");
        return;
    }

    // The same rows in a bare model behind a shown view.
    QStandardItemModel referenceModel;
    referenceModel.setHorizontalHeaderLabels(
        {QStringLiteral("Path"), QStringLiteral("Title"), QStringLiteral("Value"), QStringLiteral("Unit")});
    std::vector<QStandardItem*> referenceCells;
    auto* referenceRoot = new QStandardItem(QStringLiteral("signals"));
    referenceModel.appendRow(referenceRoot);
    for (int group = 0; group < groupCount; ++group) {
        auto* groupRow = new QStandardItem(QStringLiteral("g%1").arg(group));
        referenceRoot->appendRow(groupRow);
        for (int signal = 0; signal < signalsPerGroup; ++signal) {
            auto* cell = new QStandardItem(QStringLiteral("0"));
            groupRow->appendRow({new QStandardItem(QStringLiteral("s%1").arg(signal)), new QStandardItem(), cell,
                                 new QStandardItem()});
            referenceCells.push_back(cell);
        }
    }
    QTreeView reference;
    reference.setModel(&referenceModel);
    reference.setAlternatingRowColors(true);
    reference.resize(tree->size());
    reference.expandAll();
    reference.show();
    benchDrainEvents();

    for (auto _ : state) {
        // Each write goes to the next signal in turn.
        const PaintedStream stream = streamPaintedAt10kHzFor2s(tree->viewport(), [&writers](quint64 value) {
            writers.write(size_t((value - 1) % signalCount), value & 0xFFFF);
        });
        stream.report(state);
        const size_t last = size_t((stream.writes - 1) % signalCount);
        state.counters["last shown"] =
            valueCellOf(tree, writers.targets[last]).data().toString() == QString::number(stream.writes & 0xFFFF);

        streamPaintedAt10kHzFor2s(reference.viewport(), [&referenceCells](quint64 value) {
            referenceCells[size_t((value - 1) % signalCount)]->setData(QString::number(value & 0xFFFF),
                                                                         Qt::DisplayRole);
        }).report(state, "QStandardItemModel ");
    }
}
BENCHMARK(BM_TreeViewStream10kHz)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return runWidgetBenchmarks(argc, argv);
}

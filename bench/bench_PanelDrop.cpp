// A drop of a group holding many labels onto the panel of a shown workbench
// window, next to opening a project whose panel holds the same group:
// 3,000 and 60,000 labels. The drop comes as another program's drag brings
// it (no source widget in this program): an enter, a move and the drop on
// the panel, in edit mode. Each step is timed until the window has settled
// (layouts, paints and the deletions put off), in the GUI thread's CPU time.
// The window has the program's default style sheet and the edit docks, as a
// user editing the panel has them. Goal: the counter "drop/open" at most
// about 1 at both sizes: a drop costs what opening the same items costs.
// Rounds alternate open and drop; medians count.
#include "BenchHeap.h"
#include "BenchStepClock.h"
#include "BenchWidgetMain.h"
#include "BenchWorkbench.h"
#include "DragPayload.h"
#include "GuiItemPool.h"
#include "Plugin_GuiItem_Widget.h"

#include <QDockWidget>
#include <QDropEvent>
#include <QMimeData>

#include <benchmark/benchmark.h>

#include <vector>

namespace {

QString groupText(int labels)
{
    QString text = QStringLiteral("<group title=\"Dropped\">");
    for (int i = 0; i < labels; ++i)
        text += QStringLiteral("<label title=\"Label %1\"/>").arg(i);
    return text + QStringLiteral("</group>");
}

QByteArray projectBytes(const QString& layout)
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><root version=\"2.38\"><signals/>"
                          "<layout>%1</layout><config/></root>")
        .arg(layout)
        .toUtf8();
}

// The labels of the group the panel holds, or -1 when it holds none.
int droppedLabels(const ConfigHandler* root)
{
    const GuiItemPool* panel = root ? root->layout : nullptr;
    if (!panel || panel->getTreeItemChildCount() != 1)
        return -1;
    return panel->getTreeItemChildAt(0)->getTreeItemChildCount();
}

// Drags the payload onto the panel as Qt delivers another program's drag;
// whether the drop was taken.
bool dropOnPanel(GuiItemPool* panel, const QMimeData* data)
{
    const QPoint point = panel->rect().center();
    const Qt::DropActions actions = Qt::CopyAction;
    QDragEnterEvent entered(point, actions, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(panel, &entered);
    QDragMoveEvent moved(point, actions, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(panel, &moved);
    QDropEvent dropped(point, actions, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(panel, &dropped);
    return dropped.isAccepted();
}

void BM_DropBesideOpen(benchmark::State& state)
{
    const int labels = int(state.range(0));
    const QString group = groupText(labels);
    BenchWorkbench bench(QStringLiteral("filled.Kavrio"), projectBytes(group), QSize(1200, 900));
    const QString emptyPath = bench.folder.filePath(QStringLiteral("empty.Kavrio"));
    {
        QFile file(emptyPath);
        const QByteArray bytes = projectBytes(QString());
        if (!bench.written || !file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
            state.SkipWithError("the project files could not be written");
            return;
        }
    }
    // The program's own look: its default style sheet on the main window.
    QFile sheet(QStringLiteral(KAVRIO_STYLE_SHEET));
    if (!sheet.open(QIODevice::ReadOnly)) {
        state.SkipWithError("the style sheet could not be read");
        return;
    }
    bench.window.setStyleSheet(QString::fromUtf8(sheet.readAll()));
    bench.window.show();
    // As a user edits: in edit mode, with the tool box, property box and
    // browser docked beside the panel.
    bench.map->resetWindows();
    bench.map->setEditMode(true);
    for (QDockWidget* dock : bench.window.findChildren<QDockWidget*>())
        dock->setVisible(!dock->isFloating());
    benchDrainEvents();

    std::vector<double> open;
    std::vector<double> drop;
    const auto openFilled = [&]() {
        benchSettleHeap();
        BenchStepClock clock;
        const bool loaded = bench.map->load(bench.path);
        benchDrainEvents();
        open.push_back(clock.milliseconds());
        const bool whole = loaded && droppedLabels(bench.root()) == labels;
        bench.close();
        return whole;
    };
    const auto dropOnEmpty = [&]() {
        if (!bench.map->load(emptyPath) || !bench.root()->layout)
            return false;
        benchDrainEvents();
        QMimeData data;
        data.setData(DragPayload::instanceFormat, DragPayload::instanceBytes(nullptr, group, QPoint(), QString()));
        benchSettleHeap();
        BenchStepClock clock;
        const bool taken = dropOnPanel(bench.root()->layout, &data);
        benchDrainEvents();
        drop.push_back(clock.milliseconds());
        const bool whole = taken && droppedLabels(bench.root()) == labels;
        bench.close();
        return whole;
    };
    // A first step also pays for the memory pages the later ones reuse: the
    // rounds take turns at going first, the drop first in the first round.
    const int rounds = labels <= 3000 ? 4 : 1;
    for (auto _ : state) {
        for (int round = 0; round < rounds; ++round) {
            const bool dropFirst = round % 2 == 0;
            if (dropFirst && !dropOnEmpty()) {
                state.SkipWithError("the drop was not taken whole");
                return;
            }
            if (!openFilled()) {
                state.SkipWithError("the project did not open whole");
                return;
            }
            if (!dropFirst && !dropOnEmpty()) {
                state.SkipWithError("the drop was not taken whole");
                return;
            }
        }
    }
    const double openMs = benchMedian(open);
    const double dropMs = benchMedian(drop);
    state.counters["open_ms"] = openMs;
    state.counters["drop_ms"] = dropMs;
    state.counters["drop/open"] = dropMs / openMs;
}
BENCHMARK(BM_DropBesideOpen)->Arg(3000)->Arg(60000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return runWidgetBenchmarks(argc, argv);
}

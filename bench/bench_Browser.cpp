// The project browser over 10,000 signals (100 groups of 100 uint16 signals
// with live update on) in a shown workbench window whose browser box is
// attached and shown:
//  - loading the project file, until the event queue is empty, and the
//    browser's own part of it: the model made over the loaded project and
//    shown in the box (the rest of a load is reading and wiring the signals,
//    which no browser changes);
//  - switching the box's section "All" -> "Signal" -> "All";
//  - preselecting the last signal in the signal chooser, whose dialog a
//    timer ends at once;
// each next to appending the same tree (100 x 100 rows of six cells) to a
// QStandardItemModel behind a plain QSortFilterProxyModel and a shown
// QTreeView. Goals: loading at most 2x, switching and preselection at most
// 1x the reference.
//  - one write to each of the 10,000 signals, as the data road writes them,
//    with the events it sets off (goal: one frame, 16 ms), next to the same
//    10,000 dataChanged of the reference model's value cells through its
//    proxy and view.
// Each figure alternates rounds of the reference and the measured part in
// the same run and compares their medians, which keeps a round that another
// process slowed from deciding the figure. The widget plug-in supplies the
// label that binds the last signal, loaded from the plug-in folder.
#include "BenchRounds.h"
#include "BenchSignalWriters.h"
#include "BenchWidgetMain.h"
#include "BenchWorkbench.h"
#include "BrowserBox.h"
#include "BrowserBoxModelFilter.h"
#include "BrowserTreeModel.h"
#include "BrowserTreeModelItem.h"
#include "GuiItemPool.h"
#include "Plugin_GuiItem_Widget.h"

#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTimer>
#include <QTreeView>

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr int groupCount = 100;
constexpr int signalsPerGroup = 100;
const char* const lastSignalPath = "g99.s99";

// The rounds carry milliseconds instead of rates: the ratio of the medians
// is then the measured time over the reference time.
constexpr double scale = 1.0;

// The project file; without the label when only signals are wanted.
QByteArray projectBytes(bool withLabel = true)
{
    // One label bound to the last signal: its "data-in" is the property the
    // chooser is opened for.
    const QString layout = withLabel ? QStringLiteral("<layout><label id=\"lastBound\" data-in=\"%1\"/></layout>")
                                           .arg(QString::fromLatin1(lastSignalPath))
                                     : QString();
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><root version=\"2.38\"><signals>%1</signals>"
                          "%2<config/></root>")
        .arg(benchSignalGroups(groupCount, signalsPerGroup), layout)
        .toUtf8();
}

double millisecondsOf(const QElapsedTimer& clock)
{
    return double(clock.nsecsElapsed()) / 1e6;
}

// Expands the signal root and its first group, so that signal rows fill the
// view, as when the user watches live values.
void showSignalRows(QTreeView* view, const QModelIndex& signalRoot)
{
    view->collapseAll();
    view->expand(signalRoot);
    view->expand(signalRoot.model()->index(0, 0, signalRoot));
}

// The workbench's main window with its central object and docks, the browser
// box shown, and the project file of 10,000 signals.
struct Workbench : BenchWorkbench
{
    Workbench()
        : BenchWorkbench(QStringLiteral("browser.Kavrio"), projectBytes(), QSize(1200, 900))
    {
        box = window.findChild<BrowserBox*>(QStringLiteral("__browserBox"));
        window.show();
        if (box)
            box->show();
        benchDrainEvents();
    }

    bool ready() const { return written && box && box->getModel(); }

    // Opens the file as the main window does and waits for the events the
    // load set off.
    bool load()
    {
        const bool loaded = map->load(path);
        benchDrainEvents();
        return loaded && root()->dataItemPool;
    }

    BrowserTreeModel* model() const { return box->getModel(); }
    QTreeView* tree() const { return box->getTreeView(); }

    // The row of the item in the box's tree (the filter's side).
    QModelIndex rowOf(AbstractTreeItem* item) const
    {
        return box->getFilter()->mapFromSource(model()->findIndex(item, true));
    }

    // Every group of the signal root has its rows in the model and in the
    // box's filter.
    bool showsAllSignals() const
    {
        auto* pool = root()->dataItemPool;
        if (!pool)
            return false;
        const QModelIndex signalRoot = model()->findIndex(pool, true);
        const QModelIndex shownRoot = rowOf(pool);
        if (model()->rowCount(signalRoot) != groupCount || box->getFilter()->rowCount(shownRoot) != groupCount)
            return false;
        for (int group = 0; group < groupCount; ++group) {
            if (model()->rowCount(model()->index(group, 0, signalRoot)) != signalsPerGroup)
                return false;
        }
        return true;
    }

    void selectSection(const char* text)
    {
        QComboBox* selector = box->getViewSelector();
        selector->setCurrentIndex(selector->findText(QString::fromLatin1(text)));
    }

    BrowserBox* box = nullptr;
};

// The reference: a QStandardItemModel behind a plain proxy and a shown tree
// view, with the columns of the browser model.
struct ReferenceTree
{
    ReferenceTree()
    {
        model.setHorizontalHeaderLabels({QStringLiteral("Path"), QStringLiteral("Object"), QStringLiteral("Title"),
                                         QStringLiteral("Value"), QStringLiteral("Unit"), QStringLiteral("Update")});
        proxy.setSourceModel(&model);
        view.setModel(&proxy);
        view.setAlternatingRowColors(true);
        view.resize(600, 800);
        view.show();
        benchDrainEvents();
    }

    // The six cells of a row, as the browser model shows a signal or group.
    static QList<QStandardItem*> row(const QString& name, const QString& kind)
    {
        auto* update = new QStandardItem();
        update->setCheckable(true);
        update->setCheckState(Qt::Checked);
        return {new QStandardItem(name), new QStandardItem(kind), new QStandardItem(),
                new QStandardItem(QStringLiteral("0")), new QStandardItem(), update};
    }

    // Appends the signal root, its groups and their signals row by row, as a
    // project load inserts them, until the event queue is empty; the time in
    // milliseconds. The previous tree goes first, untimed.
    double append()
    {
        model.removeRows(0, model.rowCount());
        benchDrainEvents();
        QElapsedTimer clock;
        clock.start();
        const QList<QStandardItem*> rootRow = row(QStringLiteral("signals"), QStringLiteral("Signals"));
        model.appendRow(rootRow);
        for (int group = 0; group < groupCount; ++group) {
            const QList<QStandardItem*> groupRow = row(QStringLiteral("g%1").arg(group), QStringLiteral("group"));
            rootRow.first()->appendRow(groupRow);
            for (int signal = 0; signal < signalsPerGroup; ++signal)
                groupRow.first()->appendRow(row(QStringLiteral("s%1").arg(signal), QStringLiteral("uint16")));
        }
        benchDrainEvents();
        return millisecondsOf(clock);
    }

    bool complete() const
    {
        const QModelIndex signalRoot = proxy.index(0, 0);
        return proxy.rowCount(signalRoot) == groupCount
               && proxy.rowCount(proxy.index(groupCount - 1, 0, signalRoot)) == signalsPerGroup;
    }

    QStandardItemModel model;
    QSortFilterProxyModel proxy;
    QTreeView view;
};

// The append reference as a round of BenchRounds.
std::function<double(bool&)> appendRound(ReferenceTree& reference)
{
    return [&reference](bool& intact) {
        const double milliseconds = reference.append();
        intact = reference.complete();
        return milliseconds;
    };
}

void BM_LoadProject(benchmark::State& state)
{
    Workbench workbench;
    ReferenceTree reference;
    if (!workbench.ready()) {
        state.SkipWithError("the workbench or its project file could not be made");
        return;
    }
    const auto load = [&workbench](bool& intact) {
        workbench.close();
        QElapsedTimer clock;
        clock.start();
        if (!workbench.load())
            return -1.0;
        const double milliseconds = millisecondsOf(clock);
        intact = workbench.showsAllSignals();
        return milliseconds;
    };
    BenchRounds rounds;
    bool carried = true;
    for (auto _ : state)
        carried = rounds.run(int(state.range(0)), appendRound(reference), load);
    if (!carried) {
        state.SkipWithError("the project did not load");
        return;
    }
    rounds.report(state, "load", "append", "ms", scale, "all_rows");
}
BENCHMARK(BM_LoadProject)->Arg(7)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The browser taking in a loaded project: the model made over the project
// root with its 10,000 signals, set into the shown box, until the tree is
// on screen. A load reads and wires the signals besides (the whole load
// above); this is the browser's own work, next to the reference's.
void BM_BrowseLoadedProject(benchmark::State& state)
{
    QTemporaryDir folder;
    ReferenceTree reference;
    const QString signalsPath = folder.filePath(QStringLiteral("signals.Kavrio"));
    QFile file(signalsPath);
    const QByteArray bytes = projectBytes(false);
    const bool written = file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    file.close();
    QWidget userWidget;
    userWidget.setLayout(new QVBoxLayout());
    ConfigHandler root;
    root.userWidget = &userWidget;
    if (!written || !root.load(nullptr, signalsPath)) {
        state.SkipWithError("the project did not load");
        return;
    }
    BrowserBox box(nullptr);
    box.resize(600, 800);
    box.show();
    benchDrainEvents();

    std::unique_ptr<BrowserTreeModel> model;
    const auto browse = [&](bool& intact) {
        box.setModel(nullptr);
        model.reset();
        benchDrainEvents();
        QElapsedTimer clock;
        clock.start();
        model = std::make_unique<BrowserTreeModel>(&root);
        box.setModel(model.get());
        box.getTreeView()->expand(box.getFilter()->index(0, 0));
        benchDrainEvents();
        const double milliseconds = millisecondsOf(clock);
        const QModelIndex signalRoot = model->findIndex(root.dataItemPool, true);
        intact = model->rowCount(signalRoot) == groupCount
                 && box.getFilter()->rowCount(box.getFilter()->mapFromSource(signalRoot)) == groupCount;
        return milliseconds;
    };
    BenchRounds rounds;
    for (auto _ : state)
        rounds.run(int(state.range(0)), appendRound(reference), browse);
    box.setModel(nullptr);
    rounds.report(state, "browse", "append", "ms", scale, "all_rows");
}
BENCHMARK(BM_BrowseLoadedProject)->Arg(11)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SwitchSections(benchmark::State& state)
{
    Workbench workbench;
    ReferenceTree reference;
    if (!workbench.ready() || !workbench.load()) {
        state.SkipWithError("the project did not load");
        return;
    }
    showSignalRows(workbench.tree(), workbench.rowOf(workbench.root()->dataItemPool));
    benchDrainEvents();
    QSortFilterProxyModel* filter = workbench.box->getFilter();
    const int sections = filter->rowCount();
    const auto switchSections = [&](bool& intact) {
        QElapsedTimer clock;
        clock.start();
        workbench.selectSection("Signal");
        benchDrainEvents();
        const bool signalsOnly = filter->rowCount() == 1;
        workbench.selectSection("All");
        benchDrainEvents();
        const double milliseconds = millisecondsOf(clock);
        intact = signalsOnly && filter->rowCount() == sections && workbench.showsAllSignals();
        return milliseconds;
    };
    BenchRounds rounds;
    for (auto _ : state)
        rounds.run(int(state.range(0)), appendRound(reference), switchSections);
    rounds.report(state, "switch", "append", "ms", scale, "sections_shown");
}
BENCHMARK(BM_SwitchSections)->Arg(11)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PreselectLastSignal(benchmark::State& state)
{
    Workbench workbench;
    ReferenceTree reference;
    if (!workbench.ready() || !workbench.load()) {
        state.SkipWithError("the project did not load");
        return;
    }
    auto* label = workbench.root()->layout
                      ? workbench.root()->layout->findChild<Plugin_GuiItem_Widget*>(QStringLiteral("lastBound"))
                      : nullptr;
    KavrioProperty* dataIn = label ? label->kavrioProperty(QStringLiteral("data-in")) : nullptr;
    DataItem* lastSignal = workbench.root()->getDataItem(QString::fromLatin1(lastSignalPath));
    if (!dataIn || !lastSignal) {
        state.SkipWithError("the bound label or the last signal is missing");
        return;
    }
    QTreeView* tree = workbench.tree();
    const auto preselect = [&](bool& intact) {
        // Every round starts from the same view: signal rows on screen,
        // no row current.
        showSignalRows(tree, workbench.rowOf(workbench.root()->dataItemPool));
        tree->selectionModel()->clearCurrentIndex();
        benchDrainEvents();
        bool preselected = false;
        // Ends the chooser once its loop runs: what is current then is what
        // the chooser preselected.
        std::function<void()> endChooser;
        endChooser = [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog) {
                QTimer::singleShot(0, endChooser);
                return;
            }
            preselected = tree->currentIndex().data(BrowserTreeModelItem::ObjectPointerRole).value<AbstractTreeItem*>()
                          == lastSignal;
            dialog->reject();
        };
        QTimer::singleShot(0, endChooser);
        QElapsedTimer clock;
        clock.start();
        workbench.box->onSelectSignal(label, dataIn);
        benchDrainEvents();
        const double milliseconds = millisecondsOf(clock);
        intact = preselected && label->getKavrioProperty(QStringLiteral("data-in")).toString()
                                    == QLatin1String(lastSignalPath);
        return milliseconds;
    };
    BenchRounds rounds;
    for (auto _ : state)
        rounds.run(int(state.range(0)), appendRound(reference), preselect);
    rounds.report(state, "preselect", "append", "ms", scale, "last_preselected");
}
BENCHMARK(BM_PreselectLastSignal)->Arg(11)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WriteEverySignal(benchmark::State& state)
{
    Workbench workbench;
    ReferenceTree reference;
    if (!workbench.ready() || !workbench.load()) {
        state.SkipWithError("the project did not load");
        return;
    }
    DataItemPool* pool = workbench.root()->dataItemPool;
    BenchSignalWriters writers(pool, groupCount, signalsPerGroup);
    if (!writers.complete()) {
        state.SkipWithError("a signal refused its writer");
        return;
    }
    showSignalRows(workbench.tree(), workbench.rowOf(pool));
    reference.append();
    showSignalRows(&reference.view, reference.proxy.index(0, 0));
    benchDrainEvents();

    BrowserTreeModel* model = workbench.model();
    const int valueColumn = model->getColumnIndex(AbstractTreeModelItem::Column_value);
    DataItem* lastSignal = workbench.root()->getDataItem(QString::fromLatin1(lastSignalPath));
    const QModelIndex lastCell = model->findIndex(lastSignal, true).siblingAtColumn(valueColumn);
    // The reference's value cells, found before the rounds.
    std::vector<QModelIndex> referenceCells;
    const QModelIndex referenceRoot = reference.model.index(0, 0);
    for (int group = 0; group < groupCount; ++group) {
        const QModelIndex groupRow = reference.model.index(group, 0, referenceRoot);
        for (int signal = 0; signal < signalsPerGroup; ++signal)
            referenceCells.push_back(reference.model.index(signal, 3, groupRow));
    }

    // Once, untimed: every write announces its signal's value cell.
    quint64 value = 1;
    int announced = 0;
    const QMetaObject::Connection counting =
        QObject::connect(model, &QAbstractItemModel::dataChanged, [&announced] { ++announced; });
    writers.writeAll(value);
    benchDrainEvents();
    QObject::disconnect(counting);
    state.counters["cells_announced"] = announced;

    const auto write = [&](bool& intact) {
        ++value;
        QElapsedTimer clock;
        clock.start();
        writers.writeAll(value);
        benchDrainEvents();
        const double milliseconds = millisecondsOf(clock);
        intact = model->data(lastCell, Qt::DisplayRole).toString() == QString::number(value);
        return milliseconds;
    };
    const auto announce = [&](bool& intact) {
        QElapsedTimer clock;
        clock.start();
        for (const QModelIndex& cell : referenceCells)
            emit reference.model.dataChanged(cell, cell, {});
        benchDrainEvents();
        intact = true;
        return millisecondsOf(clock);
    };
    BenchRounds rounds;
    for (auto _ : state)
        rounds.run(int(state.range(0)), announce, write);
    rounds.report(state, "write", "dataChanged", "ms", scale, "last_value_shown");
}
BENCHMARK(BM_WriteEverySignal)->Arg(21)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return runWidgetBenchmarks(argc, argv);
}

// The tree view item of the real GUI item plug-in in a shown workbench
// window, over a project of 1,000 signals (10 groups of 100 uint16 signals
// with live update on), every row on the item's tree expanded: a 10 kHz
// stream (10 writes on a 1 ms timer) for 2 s, each write to the next signal
// in turn through its writer port, as the data road writes them. Figures:
// writes per second absorbed, paints of the tree per second (goal: at most
// 60, repaints coalesced), and whether the last value shows; next to the
// same stream of value updates into a QStandardItemModel of the same rows
// behind a shown QTreeView. The plug-in is loaded from the plug-in folder.
#include "BenchStream.h"
#include "BenchWidgetMain.h"
#include "BrowserTreeModelItem.h"
#include "ConfigHandler.h"
#include "DataItem.h"
#include "DataItemPool.h"
#include "DataMap.h"
#include "GuiItemPool.h"
#include "PaintCounter.h"
#include "Plugin_GuiItem_Widget.h"
#include "Signal_Data.h"
#include "Signal_PortOut.h"
#include "Signal_PortOwnerDummy.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFile>
#include <QMainWindow>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTreeView>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

constexpr int groupCount = 10;
constexpr int signalsPerGroup = 100;
constexpr int signalCount = groupCount * signalsPerGroup;

QByteArray projectBytes()
{
    QString signalsText;
    for (int group = 0; group < groupCount; ++group) {
        signalsText += QStringLiteral("<var name=\"g%1\" type=\"group\">").arg(group);
        for (int signal = 0; signal < signalsPerGroup; ++signal)
            signalsText += QStringLiteral("<var name=\"s%1\" type=\"uint16\" model-update-value-enabled=\"true\"/>")
                               .arg(signal);
        signalsText += QStringLiteral("</var>");
    }
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><root version=\"2.38\"><signals>%1</signals>"
                          "<layout><tree id=\"signalTree\"/></layout><config/></root>")
        .arg(signalsText)
        .toUtf8();
}

void drainEvents()
{
    for (int pass = 0; pass < 4; ++pass) {
        QApplication::sendPostedEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
    }
}

// The main window with its central object, the project loaded and shown.
struct Workbench
{
    Workbench()
    {
        const QByteArray bytes = projectBytes();
        const QString path = folder.filePath(QStringLiteral("tree.Kavrio"));
        QFile file(path);
        const bool written = file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
        file.close();
        userWidget = new QWidget();
        userWidget->setLayout(new QVBoxLayout());
        window.setCentralWidget(userWidget);
        window.resize(800, 900);
        map = std::make_unique<DataMap>(&window, userWidget, &parser);
        window.show();
        loaded = written && map->load(path) && root()->dataItemPool;
        drainEvents();
    }

    ~Workbench()
    {
        map->close();
        drainEvents();
    }

    ConfigHandler* root() const { return map->getConfigHandler(); }

    QTreeView* tree() const
    {
        auto* item = root()->layout ? root()->layout->findChild<Plugin_GuiItem_Widget*>(QStringLiteral("signalTree"))
                                    : nullptr;
        return item ? item->findChild<QTreeView*>(QStringLiteral("__tree")) : nullptr;
    }

    QTemporaryDir folder;
    QMainWindow window;
    QWidget* userWidget = nullptr;
    QCommandLineParser parser;
    std::unique_ptr<DataMap> map;
    bool loaded = false;
};

// One writer per signal, bound to its output as a data message's field is.
struct SignalWriters
{
    explicit SignalWriters(DataItemPool* pool)
    {
        for (int group = 0; group < groupCount; ++group) {
            for (int signal = 0; signal < signalsPerGroup; ++signal) {
                QString path = QStringLiteral("g%1.s%2").arg(group).arg(signal);
                DataItem* target = pool->findChildByPath(path);
                auto writer = std::make_unique<Signal_PortOwnerDummy>(QStringLiteral("writer"));
                if (!target || !writer->connectOutput(target))
                    return;
                writers.push_back(std::move(writer));
                targets.push_back(target);
            }
        }
    }

    ~SignalWriters()
    {
        for (const auto& writer : writers)
            writer->disconnectOutput(nullptr);
    }

    bool complete() const { return writers.size() == size_t(signalCount); }

    void write(int index, quint64 value)
    {
        Signal_Data data;
        Signal_PortOut* port = writers[size_t(index)]->outPort();
        port->toSignalData(value, data);
        port->setValue(data);
    }

    std::vector<std::unique_ptr<Signal_PortOwnerDummy>> writers;
    std::vector<DataItem*> targets;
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
    SignalWriters writers(workbench.root()->dataItemPool);
    if (!writers.complete()) {
        state.SkipWithError("a signal refused its writer");
        return;
    }
    tree->expandAll();
    drainEvents();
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
    drainEvents();

    for (auto _ : state) {
        PaintCounter counter;
        tree->viewport()->installEventFilter(&counter);
        quint64 value = 0;
        int next = 0;
        const double seconds = streamAt10kHzFor2s([&] {
            writers.write(next, ++value & 0xFFFF);
            next = (next + 1) % signalCount;
        });
        tree->viewport()->removeEventFilter(&counter);
        const int last = (next + signalCount - 1) % signalCount;
        state.counters["writes/s"] = double(value) / seconds;
        state.counters["paints/s"] = double(counter.paints) / seconds;
        state.counters["last shown"] =
            valueCellOf(tree, writers.targets[size_t(last)]).data().toString() == QString::number(value & 0xFFFF);

        PaintCounter referenceCounter;
        reference.viewport()->installEventFilter(&referenceCounter);
        quint64 referenceValue = 0;
        int referenceNext = 0;
        const double referenceSeconds = streamAt10kHzFor2s([&] {
            referenceCells[size_t(referenceNext)]->setData(QString::number(++referenceValue & 0xFFFF),
                                                           Qt::DisplayRole);
            referenceNext = (referenceNext + 1) % signalCount;
        });
        reference.viewport()->removeEventFilter(&referenceCounter);
        state.counters["QStandardItemModel writes/s"] = double(referenceValue) / referenceSeconds;
        state.counters["QStandardItemModel paints/s"] = double(referenceCounter.paints) / referenceSeconds;
    }
}
BENCHMARK(BM_TreeViewStream10kHz)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return runWidgetBenchmarks(argc, argv);
}

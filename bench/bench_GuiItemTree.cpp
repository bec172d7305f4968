// Building a panel from its layout XML: 10 containers of 100 value
// displays loaded into a shown panel until the event queue is empty, then
// deleted. The reference is the bare parse of the same text by
// QDomDocument, which the build includes.
#include "BenchWidgetMain.h"
#include "GuiTestPanel.h"
#include "GuiTestRoot.h"
#include "PGuiItem_Test_CheckBox.h"
#include "PGuiItem_Test_ComboBox.h"
#include "PGuiItem_Test_Container.h"
#include "PGuiItem_Test_Display.h"
#include "PGuiItem_Test_LineEdit.h"

#include <QApplication>
#include <QDomDocument>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

QString layoutText(int containers, int itemsPerContainer)
{
    QString text = QStringLiteral("<layout>");
    for (int c = 0; c < containers; ++c) {
        text += QStringLiteral("<testContainer title=\"group %1\" layout=\"vertical\">").arg(c);
        for (int i = 0; i < itemsPerContainer; ++i)
            text += QStringLiteral("<testDisplay title=\"value %1\" data-in=\"u16\"/>").arg(i);
        text += QStringLiteral("</testContainer>");
    }
    return text + QStringLiteral("</layout>");
}

// A shown, empty panel, the signal its items bind to and the layout text
// of the benchmark's size.
struct ShownPanel
{
    explicit ShownPanel(const benchmark::State& state)
        : text(layoutText(int(state.range(0)), int(state.range(1))))
    {
        root.loadSignals(QStringLiteral("<signals><var name=\"u16\" type=\"uint16\"/></signals>"));
        panel = std::make_unique<GuiTestPanel>(
            &root, QList<AbstractTreeItem*>{new PGuiItem_Test_Display(nullptr), new PGuiItem_Test_CheckBox(nullptr),
                                            new PGuiItem_Test_ComboBox(nullptr), new PGuiItem_Test_LineEdit(nullptr),
                                            new PGuiItem_Test_Container(nullptr)});
        panel->resize(1200, 800);
        panel->show();
        QApplication::processEvents();
    }

    GuiTestRoot root;
    QString text;
    std::unique_ptr<GuiTestPanel> panel;
};

// Runs the event loop until it has nothing left: shows, layouts, paints.
void drainEvents()
{
    for (int pass = 0; pass < 4; ++pass) {
        QApplication::sendPostedEvents();
        QApplication::processEvents();
    }
}

void setItemCounter(benchmark::State& state)
{
    state.counters["items"] = double(state.range(0) * (state.range(1) + 1));
}

void BM_ReferenceParse(benchmark::State& state)
{
    const QString text = layoutText(int(state.range(0)), int(state.range(1)));
    for (auto _ : state) {
        QDomDocument document;
        benchmark::DoNotOptimize(document.setContent(text));
    }
    setItemCounter(state);
}

void BM_BuildPanel(benchmark::State& state)
{
    ShownPanel shown(state);
    GuiTestPanel* panel = shown.panel.get();
    const QString& text = shown.text;
    for (auto _ : state) {
        panel->loadLayout(text);
        drainEvents();
        state.PauseTiming();
        panel->deleteTreeItemChilds();
        drainEvents();
        state.ResumeTiming();
    }
    setItemCounter(state);
}

void BM_DeletePanel(benchmark::State& state)
{
    ShownPanel shown(state);
    GuiTestPanel* panel = shown.panel.get();
    const QString& text = shown.text;
    for (auto _ : state) {
        state.PauseTiming();
        panel->loadLayout(text);
        drainEvents();
        state.ResumeTiming();
        panel->deleteTreeItemChilds();
        drainEvents();
    }
    setItemCounter(state);
}

// 1 000 items, then 2 000 made two ways: longer containers and more of them.
void panelSizes(benchmark::internal::Benchmark* benchmark)
{
    benchmark->Args({10, 100})->Args({10, 200})->Args({20, 100})->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_ReferenceParse)->Apply(panelSizes);
BENCHMARK(BM_BuildPanel)->Apply(panelSizes);
BENCHMARK(BM_DeletePanel)->Apply(panelSizes);

} // namespace

int main(int argc, char** argv)
{
    return runWidgetBenchmarks(argc, argv);
}

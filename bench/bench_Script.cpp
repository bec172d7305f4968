// Scripts run against an open project (labels of the real GUI item plug-in
// bound to typed signals), with detail lines dropped as the program's message
// handler drops them at its default level.
//  - Assignment lines: 1,000 value assignments over uint32, float and char
//    signals, next to the same writes through one long-lived port owner.
//  - Comment lines: 1,000 comments, next to 1,000 bare detail lines.
//  - A 5-line script handed over by a GUI item: three assignments to bound
//    labels, one GUI item assignment over 50 items, a comment; next to the
//    same effects called directly.
#include "ConfigHandler.h"
#include "DataItem.h"
#include "GuiItemPool.h"
#include "Plugin_GuiItem_Widget.h"
#include "Signal_PortOut.h"
#include "Signal_PortOwnerDummy.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtDebug>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

// Messages the program's handler would show: loading a project has some,
// a measured loop should have none.
int shownMessages = 0;

// The program's handler shows nothing of "[2]" info lines (nor debug lines)
// at its default level; the others are counted.
void benchHandler(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (type == QtDebugMsg || (type == QtInfoMsg && text.startsWith(QLatin1String("[2]"))))
        return;
    ++shownMessages;
}

// Reports the messages a measured loop made the program show.
struct ShownMessages
{
    explicit ShownMessages(benchmark::State& state)
        : state(state)
    {
        shownMessages = 0;
    }
    ~ShownMessages() { state.counters["shown messages"] = shownMessages; }
    benchmark::State& state;
};

// A project with typed signals, a label bound to each, 50 labels g0..g49
// and a sender label, opened from a temporary folder.
class BenchProject
{
public:
    BenchProject()
    {
        QString items;
        for (int i = 0; i < 50; ++i)
            items += QStringLiteral("<label id=\"g%1\"/>").arg(i);
        const QString text = QStringLiteral(R"(<root version="2.38"><signals>
              <var name="u" type="uint32"/><var name="f" type="float"/><var name="c" type="char"/>
            </signals><layout>
              <label id="lu" data-in="u"/><label id="lf" data-in="f"/><label id="lc" data-in="c"/>
              <label id="sender"/>%1
            </layout><config/></root>)")
                                 .arg(items);
        const QString path = folder.filePath(QStringLiteral("bench.Kavrio"));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(text.toUtf8());
        file.close();
        userWidget.setLayout(new QVBoxLayout());
        userWidget.resize(1000, 800);
        userWidget.show();
        root.userWidget = &userWidget;
        loaded = root.load(nullptr, path) && root.getDataItem(QStringLiteral("c")) && item("sender");
        QApplication::processEvents();
    }
    ~BenchProject() { root.close(); }

    Plugin_GuiItem_Widget* item(const char* id)
    {
        return root.layout ? root.layout->findChild<Plugin_GuiItem_Widget*>(QString::fromLatin1(id)) : nullptr;
    }

    QTemporaryDir folder;
    QWidget userWidget;
    ConfigHandler root;
    bool loaded = false;
};

struct Write
{
    const char* path;
    QString value;
};

// The same 1,000 writes for the script and for the reference: uint32, float
// and char in turn.
std::vector<Write> thousandWrites()
{
    std::vector<Write> writes;
    for (int i = 0; i < 1000; ++i) {
        switch (i % 3) {
        case 0:
            writes.push_back({"u", QString::number(i)});
            break;
        case 1:
            writes.push_back({"f", QString::number(i) + QStringLiteral(".5")});
            break;
        default:
            writes.push_back({"c", QStringLiteral("AT+%1").arg(i)});
            break;
        }
    }
    return writes;
}

void BM_ScriptAssignmentLines(benchmark::State& state)
{
    BenchProject project;
    if (!project.loaded) {
        state.SkipWithError("the project did not load");
        return;
    }
    QString script;
    for (const Write& write : thousandWrites())
        script += QString::fromLatin1(write.path) + QStringLiteral(" = ") + write.value + QLatin1Char('\n');
    ShownMessages shown(state);
    for (auto _ : state)
        project.root.executeScript(script);
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_ScriptAssignmentLines)->Unit(benchmark::kMicrosecond);

void BM_ReferenceOwnerWrites(benchmark::State& state)
{
    BenchProject project;
    if (!project.loaded) {
        state.SkipWithError("the project did not load");
        return;
    }
    std::vector<std::pair<DataItem*, QString>> writes;
    for (const Write& write : thousandWrites())
        writes.emplace_back(project.root.getDataItem(QString::fromLatin1(write.path)), write.value);
    Signal_PortOwnerDummy owner(QStringLiteral("reference"));
    ShownMessages shown(state);
    for (auto _ : state) {
        for (const auto& write : writes) {
            owner.connectOutput(write.first);
            owner.outPort()->setValue(write.second);
        }
    }
    owner.disconnectOutput(nullptr);
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_ReferenceOwnerWrites)->Unit(benchmark::kMicrosecond);

void BM_ScriptCommentLines(benchmark::State& state)
{
    BenchProject project;
    QString script;
    for (int i = 0; i < 1000; ++i)
        script += QStringLiteral("# step %1 of the bench\n").arg(i);
    ShownMessages shown(state);
    for (auto _ : state)
        project.root.executeScript(script);
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_ScriptCommentLines)->Unit(benchmark::kMicrosecond);

void BM_ReferenceDetailLines(benchmark::State& state)
{
    std::vector<QString> lines;
    for (int i = 0; i < 1000; ++i)
        lines.push_back(QStringLiteral("# step %1 of the bench").arg(i));
    ShownMessages shown(state);
    for (auto _ : state) {
        for (const QString& line : lines)
            qInfo().noquote() << QStringLiteral("[2]SCRIPT comment: '%1'").arg(line);
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_ReferenceDetailLines)->Unit(benchmark::kMicrosecond);

// Two scripts in turn, so that every run changes the titles.
QString itemScript(int turn)
{
    return QStringLiteral("u = %1\nf = %1.25\nc = AT%1\\r\n{guiById:g.*:title=Gauge %1}\n# turn %1\n").arg(turn);
}

void BM_ItemFiveLineScript(benchmark::State& state)
{
    BenchProject project;
    if (!project.loaded) {
        state.SkipWithError("the project did not load");
        return;
    }
    // The panel relays the scripts of the item kinds that run them (none of
    // the real plug-in's kinds so far) to the project root this way.
    Plugin_GuiItem_Widget* sender = project.item("sender");
    QObject::connect(sender, &Plugin_GuiItem_Widget::executeScript, &project.root, &ConfigHandler::onExecuteScript,
                     Qt::DirectConnection);
    const QString scripts[2] = {itemScript(0), itemScript(1)};
    int turn = 0;
    ShownMessages shown(state);
    for (auto _ : state) {
        emit sender->executeScript(scripts[turn]);
        turn ^= 1;
    }
    if (project.item("g49")->title() != QStringLiteral("Gauge %1").arg(turn ^ 1))
        state.SkipWithError("the item's script did not reach the project");
}
BENCHMARK(BM_ItemFiveLineScript)->Unit(benchmark::kMicrosecond);

void BM_ReferenceFiveLineEffects(benchmark::State& state)
{
    BenchProject project;
    if (!project.loaded) {
        state.SkipWithError("the project did not load");
        return;
    }
    DataItem* targets[3] = {project.root.getDataItem(QStringLiteral("u")),
                            project.root.getDataItem(QStringLiteral("f")),
                            project.root.getDataItem(QStringLiteral("c"))};
    Signal_PortOwnerDummy owner(QStringLiteral("reference"));
    const QString values[2][3] = {{"0", "0.25", "AT0\r"}, {"1", "1.25", "AT1\r"}};
    const QString titles[2] = {QStringLiteral("Gauge 0"), QStringLiteral("Gauge 1")};
    int turn = 0;
    ShownMessages shown(state);
    for (auto _ : state) {
        for (int i = 0; i < 3; ++i) {
            owner.connectOutput(targets[i]);
            owner.outPort()->setValue(values[turn][i]);
        }
        project.root.guiById(QStringLiteral("^g.*$"), QStringLiteral("title"), titles[turn]);
        turn ^= 1;
    }
    owner.disconnectOutput(nullptr);
}
BENCHMARK(BM_ReferenceFiveLineEffects)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qInstallMessageHandler(benchHandler);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}

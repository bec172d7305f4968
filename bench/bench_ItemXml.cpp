// Writing, reading and removing a large flat project section (10,000 and
// 40,000 items), in items per second, with and without a tree model
// following the tree, next to parsing the same text with QDomDocument.
#include "AbstractTreeModel.h"
#include "QvXmlStore_Node.h"
#include "TreeItemGeneric.h"

#include <QDomDocument>
#include <QHash>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

class Item : public TreeItemGeneric
{
public:
    explicit Item(QString id)
        : TreeItemGeneric(QStringLiteral("item"), QStringLiteral("item"), true)
    {
        uniqueId = std::move(id);
        appendProperty(new KavrioProperty(QStringLiteral("name"), KavrioProperty::InputType_lineEdit, true,
                                          QString(), true, false));
        appendProperty(new KavrioProperty(QStringLiteral("title"), KavrioProperty::InputType_lineEdit, true,
                                          QString(), false, true));
        appendProperty(new KavrioProperty(QStringLiteral("unit"), KavrioProperty::InputType_lineEdit, true,
                                          QStringLiteral("V"), false, true));
    }
    ~Item() override { deleteTreeItemChilds(); }

    AbstractTreeItem* createInstance() override { return new Item(QString()); }
    QString getObjectGroup() override { return QStringLiteral("Bench"); }
    AbstractTreeItem* createTreeItem(QDomNode) override { return new Item(QString()); }
    void configureTreeItem(AbstractTreeItem* item) override
    {
        if (!model)
            return;
        auto* object = static_cast<Item*>(item);
        connect(object, &AbstractTreeItemQObject::afterRowInserted, model, &AbstractTreeModel::onAfterRowInserted,
                Qt::UniqueConnection);
        connect(object, &AbstractTreeItemQObject::beforeRowRemoved, model, &AbstractTreeModel::onBeforeRowRemoved,
                Qt::UniqueConnection);
    }
    QVariant setKavrioProperty(QString name, QVariant value) override
    {
        if (name == QLatin1String("name")) {
            uniqueId = value.toString();
            notifyTreeItemUniqueIdChanged();
            return uniqueId;
        }
        values.insert(name, value);
        return value;
    }
    QVariant getKavrioProperty(QString name) const override
    {
        if (name == QLatin1String("name"))
            return uniqueId;
        return values.value(name);
    }
    void setModel(AbstractTreeModel* m)
    {
        model = m;
        configureTreeItem(this);
    }

private:
    QHash<QString, QVariant> values;
};

class Node : public AbstractTreeModelItem
{
public:
    using AbstractTreeModelItem::AbstractTreeModelItem;
    QVariant data(const AbstractTreeModel_Column*, int) const override { return QVariant(); }
    bool setData(const AbstractTreeModel_Column*, int, const QVariant&) override { return false; }
    Qt::ItemFlags flags(const AbstractTreeModel_Column*) const override { return Qt::ItemIsEnabled; }
};

class Model : public AbstractTreeModel
{
public:
    explicit Model(AbstractTreeItem* top)
        : AbstractTreeModel(new Node(top))
    {
        addColumn(new AbstractTreeModel_Column(QStringLiteral("Path"), QString(), AbstractTreeModelItem::Column_path));
    }

protected:
    AbstractTreeModelItem* afterRowInserted(AbstractTreeItem* item) override { return new Node(item); }
    void beforeRowRemoved(AbstractTreeItem*) override {}
};

const Version version(2, 38, 0);

std::unique_ptr<Item> makeRoot()
{
    auto root = std::make_unique<Item>(QStringLiteral("signals"));
    root->setTreeItemScopeRoot(true);
    return root;
}

QString sectionText(int itemCount)
{
    auto root = makeRoot();
    for (int i = 0; i < itemCount; ++i) {
        auto* item = new Item(QStringLiteral("signal%1").arg(i));
        item->setKavrioProperty(QStringLiteral("title"), QStringLiteral("Signal number %1").arg(i));
        item->setTreeItemParent(root.get(), i);
    }
    return root->exportToText(version);
}

// A section root, with a model over it when asked for.
struct Section
{
    explicit Section(bool withModel) : root(makeRoot())
    {
        if (withModel) {
            model = std::make_unique<Model>(root.get());
            root->setModel(model.get());
        }
    }
    void read(const QDomDocument& doc)
    {
        for (QDomNode node = doc.documentElement().firstChild(); !node.isNull(); node = node.nextSibling())
            root->importChildFromXmlX(node, version, -1);
    }
    bool holds(int itemCount) const
    {
        return root->getTreeItemChildCount() == itemCount && (!model || model->rowCount() == itemCount);
    }

    // The items go first, then the model that showed them.
    void clear()
    {
        root.reset();
        model.reset();
    }

    std::unique_ptr<Item> root;
    std::unique_ptr<Model> model;
};

void quietMessages(QtMsgType, const QMessageLogContext&, const QString&) {}

void BM_ExportSection(benchmark::State& state)
{
    const int itemCount = int(state.range(0));
    QDomDocument doc;
    doc.setContent(sectionText(itemCount));
    auto root = makeRoot();
    for (QDomNode node = doc.documentElement().firstChild(); !node.isNull(); node = node.nextSibling())
        root->importChildFromXmlX(node, version, -1);
    for (auto _ : state) {
        std::unique_ptr<QvXmlStore_Node> node(root->exportToXmlX(version));
        benchmark::DoNotOptimize(node.get());
    }
    state.SetItemsProcessed(state.iterations() * itemCount);
}

void importSection(benchmark::State& state, bool withModel)
{
    const int itemCount = int(state.range(0));
    QDomDocument doc;
    doc.setContent(sectionText(itemCount));
    for (auto _ : state) {
        state.PauseTiming();
        Section section(withModel);
        state.ResumeTiming();

        section.read(doc);

        state.PauseTiming();
        if (!section.holds(itemCount))
            state.SkipWithError("items are missing");
        section.root->deleteTreeItemChilds();
        section.clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * itemCount);
}

void BM_ImportSection(benchmark::State& state)
{
    importSection(state, false);
}

void BM_ImportSectionWithModel(benchmark::State& state)
{
    importSection(state, true);
}

// Removing every item of the section at once (deleteTreeItemChilds, as a
// project's close or the browser's "Remove all childs" does), with and
// without a model whose rows carry a persistent index each (the items make
// them as they are read). The section is read again, untimed, before each
// removal. Goal: the time grows in step with the items, with a model as
// without.
void removeSection(benchmark::State& state, bool withModel)
{
    const int itemCount = int(state.range(0));
    QDomDocument doc;
    doc.setContent(sectionText(itemCount));
    for (auto _ : state) {
        state.PauseTiming();
        Section section(withModel);
        section.read(doc);
        if (!section.holds(itemCount))
            state.SkipWithError("items are missing");
        state.ResumeTiming();

        section.root->deleteTreeItemChilds();

        state.PauseTiming();
        if (!section.holds(0))
            state.SkipWithError("items are left");
        section.clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * itemCount);
}

void BM_RemoveSection(benchmark::State& state)
{
    removeSection(state, false);
}

void BM_RemoveSectionWithModel(benchmark::State& state)
{
    removeSection(state, true);
}

// Reference: parsing the same text into a DOM, which every import starts with.
void BM_ParseSectionDom(benchmark::State& state)
{
    const int itemCount = int(state.range(0));
    const QString text = sectionText(itemCount);
    for (auto _ : state) {
        QDomDocument doc;
        doc.setContent(text);
        benchmark::DoNotOptimize(doc);
    }
    state.SetItemsProcessed(state.iterations() * itemCount);
}

// The larger import shows that the time grows in step with the items.
BENCHMARK(BM_ExportSection)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportSection)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportSectionWithModel)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RemoveSection)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RemoveSectionWithModel)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseSectionDom)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Every imported item is announced at info level; the program routes that
    // into its log box, here it would only flood the terminal.
    qInstallMessageHandler(quietMessages);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}

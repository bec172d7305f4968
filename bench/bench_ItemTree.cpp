// Building item trees: a flat parent with many children (a large signal
// section) and a deep chain (nested groups), in insertions per second, next
// to appending the same pointers to a bare QList.
#include "AbstractTreeItem.h"

#include <QList>

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// Times linking ready-made items into a tree, with a bare pointer list as the yardstick. The item
// class keeps its children in a plain list and stubs out editing, connections and properties, so
// little but the base class's own linking work is measured. Both tree benchmarks create their
// items with the clock paused, link them through setTreeItemParent with the clock running, then
// pause again to check the result and delete the root.
class BenchItem : public AbstractTreeItem
{
public:
    explicit BenchItem(QString id)
        : AbstractTreeItem(QStringLiteral("item"), QStringLiteral("bench"), true)
        , id(std::move(id))
    {
    }
    // The children go here, not in a base destructor: by then the list would be gone and virtual
    // calls would no longer reach this class's overrides.
    ~BenchItem() override { deleteTreeItemChilds(); }

    QString getTreeItemUniqueId() const override { return id; }
    bool hasTreeItemChilds() const override { return !children.isEmpty(); }
    int getTreeItemChildCount() const override { return children.size(); }
    // The index must lie in 0 to count - 1; QList::at does no clamping.
    AbstractTreeItem* getTreeItemChildAt(int index) const override { return children.at(index); }
    int indexOfTreeItemChild(AbstractTreeItem* child) const override { return children.indexOf(child); }
    bool containsTreeItemChild(AbstractTreeItem* child) const override { return children.contains(child); }
    void notifyStartEditProperty() override {}
    void notifyStopEditProperty() override {}
    AbstractTreeItem* createInstance() override { return new BenchItem(QString()); }
    void connectToAll() override {}
    void disconnectFromAll() override {}
    QVariant setKavrioProperty(QString, QVariant) override { return QVariant(); }
    QVariant getKavrioProperty(QString) const override { return QVariant(); }
    QString getObjectGroup() override { return QStringLiteral("Bench"); }

protected:
    bool insertTreeItemChild(int index, AbstractTreeItem* child) override
    {
        // A negative index means append, and one past the end is clamped: with 3 children, -1 and
        // 5 both insert at 3.
        children.insert(qBound(0, index < 0 ? children.size() : index, children.size()), child);
        return true;
    }
    // Only unlinks the pointer; the child is not deleted, and an unknown child changes nothing.
    void removeOneTreeItemChild(AbstractTreeItem* child) override { children.removeOne(child); }

private:
    QString id;
    QList<AbstractTreeItem*> children;
};

// The caller owns the returned items until they are linked into a tree.
std::vector<BenchItem*> makeItems(int count)
{
    std::vector<BenchItem*> items;
    items.reserve(size_t(count));
    for (int i = 0; i < count; ++i)
        items.push_back(new BenchItem(QStringLiteral("item%1").arg(i)));
    return items;
}

void BM_FlatTree(benchmark::State& state)
{
    const int count = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto* root = new BenchItem(QStringLiteral("root"));
        root->setTreeItemScopeRoot(true);
        std::vector<BenchItem*> items = makeItems(count);
        state.ResumeTiming();

        for (BenchItem* item : items)
            item->setTreeItemParent(root, -1);

        state.PauseTiming();
        // SkipWithError does not leave the function, so the root is still deleted after a failure.
        if (root->getTreeItemChildCount() != count)
            state.SkipWithError("an insertion was refused");
        delete root;
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_FlatTree)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_DeepTree(benchmark::State& state)
{
    const int depth = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto* root = new BenchItem(QStringLiteral("root"));
        root->setTreeItemScopeRoot(true);
        std::vector<BenchItem*> items = makeItems(depth);
        state.ResumeTiming();

        AbstractTreeItem* parent = root;
        for (BenchItem* item : items) {
            // Each item becomes the parent of the next, so item k ends up k + 1 levels below the
            // root.
            item->setTreeItemParent(parent, -1);
            parent = item;
        }

        state.PauseTiming();
        // Looks at the last link only, and needs a depth of at least 2: for 1000 items, item 999
        // must hang under item 998.
        if (items.back()->getTreeItemParent() != items[items.size() - 2])
            state.SkipWithError("an insertion was refused");
        delete root;
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * depth);
}
BENCHMARK(BM_DeepTree)->Arg(1000)->Unit(benchmark::kMillisecond);

// Reference: the child list alone, without any of the tree's checks.
void BM_QListAppend(benchmark::State& state)
{
    const int count = int(state.range(0));
    std::vector<BenchItem*> items = makeItems(count);
    for (auto _ : state) {
        // The list starts empty with no reserve, so its growth and destruction are timed too.
        QList<AbstractTreeItem*> list;
        for (BenchItem* item : items)
            list.append(item);
        benchmark::DoNotOptimize(list);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * count);
    // The list held bare pointers and the items never got a parent, so they are freed here.
    qDeleteAll(items);
}
BENCHMARK(BM_QListAppend)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

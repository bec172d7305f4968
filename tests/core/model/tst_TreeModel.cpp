/*
 * Checks that a Qt item model mirrors a tree of items while that tree is edited. A GenericItem
 * used as the top connects the row signals of the items below it to Model, which answers an
 * insertion with a new Node and records each removal. The tests edit only the item tree and
 * compare both sides, often as text from treeText() and modelText(). Fixture ties the top to the
 * model before any child is added and empties both in a fixed order. Further tests take nodes, the
 * QObject and QWidget variants and the plain list on their own.
 */
#include "AbstractTreeItemQObject.h"
#include "AbstractTreeItemQWidget.h"
#include "AbstractTreeModel.h"
#include "LogCapture.h"
#include "MessageCapture.h"
#include "QtPrinters.h"
#include "TreeItemGeneric.h"

#include <QAbstractItemModelTester>
#include <QDomDocument>
#include <QItemSelectionModel>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QSortFilterProxyModel>

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <vector>

namespace {

// A generic list item whose scope root (the top item) wires every item that
// connects below it to the root's model.
class GenericItem : public TreeItemGeneric
{
public:
    // An item created on the heap belongs to the tree once it is attached; the destructor deletes
    // whatever children are left.
    explicit GenericItem(QString id, bool acceptsChildren = true)
        : TreeItemGeneric(QStringLiteral("item"), QStringLiteral("generic"), acceptsChildren)
    {
        uniqueId = std::move(id);
    }
    ~GenericItem() override { deleteTreeItemChilds(); }

    AbstractTreeItem* createInstance() override { return new GenericItem(QString()); }
    // As scope root: an item of any element, its id taken from the element.
    AbstractTreeItem* createTreeItem(QDomNode node) override
    {
        return new GenericItem(node.toElement().attribute(QStringLiteral("id")));
    }
    QString getObjectGroup() override { return QStringLiteral("Test"); }
    // Hook that the scope root runs for the items connecting below it. The cast requires all of
    // them to be GenericItem. Qt::UniqueConnection matters when an item is connected again, for
    // example after a move: a doubled connection would make the model handle one row twice.
    void configureTreeItem(AbstractTreeItem* item) override
    {
        // Nothing is connected until setModel() has been called, so it has to come before the
        // children are attached.
        if (!model)
            return;
        auto* object = static_cast<GenericItem*>(item);
        connect(object, &AbstractTreeItemQObject::afterRowInserted, model, &AbstractTreeModel::onAfterRowInserted,
                Qt::UniqueConnection);
        connect(object, &AbstractTreeItemQObject::beforeRowRemoved, model, &AbstractTreeModel::onBeforeRowRemoved,
                Qt::UniqueConnection);
    }
    void setModel(AbstractTreeModel* m)
    {
        model = m;
        // The top is attached to no parent, so it connects its own row signals here. Children that
        // already exist are not visited.
        configureTreeItem(this);
    }
    void setId(const QString& id)
    {
        uniqueId = id;
        notifyTreeItemUniqueIdChanged();
    }
    using AbstractTreeItem::insertChild;
};

// Shows the item's id in every column; a "title" property column takes edits
// that are not empty.
class Node : public AbstractTreeModelItem
{
public:
    explicit Node(AbstractTreeItem* item)
        : AbstractTreeModelItem(item)
    {
    }
    QVariant data(const AbstractTreeModel_Column* column, int role) const override
    {
        // Nodes in the TreeModelItem tests carry no item and answer every role with an invalid
        // value.
        if (role != Qt::DisplayRole || !getItem())
            return QVariant();
        if (column->kind == Column_object)
            return getItem()->getObjectType();
        // An edit shows behind the id: item "a" after an edit to 42 reads "a:42", in the path
        // column as well as in the title column.
        return getItem()->getTreeItemUniqueId() + (edited.isEmpty() ? QString() : QLatin1Char(':') + edited);
    }
    bool setData(const AbstractTreeModel_Column* column, int role, const QVariant& value) override
    {
        // Refuses an empty text, any role but EditRole and any column but the property one. False
        // keeps the model from signalling a change.
        if (column->kind != Column_property || role != Qt::EditRole || value.toString().isEmpty())
            return false;
        // Kept so that a test can see in which type the model hands an edit over.
        lastValueType = value.userType();
        edited = value.toString();
        return true;
    }
    Qt::ItemFlags flags(const AbstractTreeModel_Column* column) const override
    {
        // Only what this node adds; just the property column becomes editable.
        return column->kind == Column_property ? Qt::ItemIsEditable : Qt::NoItemFlags;
    }
    QString edited;
    int lastValueType = 0;
};

class Model : public AbstractTreeModel
{
public:
    // The node for the top item is the model's root, which has no row of its own. The rows under
    // an invalid index are the top's children.
    explicit Model(AbstractTreeItem* top)
        : AbstractTreeModel(new Node(top))
    {
        // Stays in column 0, which modelText() reads and below which children hang. Its cells show
        // the item's id, which makes the model's text comparable with that of the tree.
        addColumn(new AbstractTreeModel_Column(QStringLiteral("Path"), QString(), AbstractTreeModelItem::Column_path));
        addColumn(new AbstractTreeModel_Column(QStringLiteral("Title"), QStringLiteral("title"),
                                               AbstractTreeModelItem::Column_property));
        addColumn(new AbstractTreeModel_Column(QStringLiteral("Object"), QString(),
                                               AbstractTreeModelItem::Column_object));
    }
    // Clears the mirror before the model goes, as owners do.
    void clear() { getRootItem()->removeChildren(0, getRootItem()->childCount()); }

    // Ids in the order in which the hook heard of them. It keeps growing until a test clears it.
    QStringList removed;

protected:
    AbstractTreeModelItem* afterRowInserted(AbstractTreeItem* item) override { return makeNode(item); }
    // Called before the row goes, while the item is still there to be asked for its id.
    void beforeRowRemoved(AbstractTreeItem* item) override { removed << item->getTreeItemUniqueId(); }

private:
    // A moved item brings its subtree along.
    static Node* makeNode(AbstractTreeItem* item)
    {
        // Builds the nodes of the whole subtree before the model inserts the top one. A moved item
        // arrives as a single row, and without the recursion its descendants would have no rows
        // until they were changed themselves.
        auto* node = new Node(item);
        for (int i = 0; i < item->getTreeItemChildCount(); ++i)
            node->insertChild(i, makeNode(item->getTreeItemChildAt(i)));
        return node;
    }
};

// The item tree and the model's rows, as text, for comparing them.
QString treeText(const AbstractTreeItem* item)
{
    // Writes the id, followed by the children in brackets when there are any: "top[a[a0,a1]]".
    QStringList parts;
    for (int i = 0; i < item->getTreeItemChildCount(); ++i)
        parts << treeText(item->getTreeItemChildAt(i));
    QString text = item->getTreeItemUniqueId();
    return parts.isEmpty() ? text : text + QLatin1Char('[') + parts.join(QLatin1Char(',')) + QLatin1Char(']');
}

QString modelText(const QAbstractItemModel& model, const QModelIndex& parent, const QString& name)
{
    // Same format as treeText(), read through the public model interface. The name of the starting
    // level is passed in, because the invalid index of the top has no data to read.
    QStringList parts;
    for (int row = 0; row < model.rowCount(parent); ++row) {
        const QModelIndex index = model.index(row, 0, parent);
        parts << modelText(model, index, index.data().toString());
    }
    return parts.isEmpty() ? name : name + QLatin1Char('[') + parts.join(QLatin1Char(',')) + QLatin1Char(']');
}

// The declaration order carries the lifetime rules: top exists before the model that points to it,
// and both are destroyed before log, which can then still take a message from the model's
// destructor.
struct Fixture
{
    Fixture()
        : top(QStringLiteral("top"))
        , model(&top)
    {
        // Both calls come before the first add(), so that each child finds a scope root with a
        // model when it connects.
        top.setTreeItemScopeRoot(true);
        top.setModel(&model);
    }
    ~Fixture()
    {
        // The children go first, while the model still listens and can drop their rows. clear()
        // then removes nodes that stayed behind, since a model destroyed with rows logs an error,
        // as DestroyedWithRowsLogsAndFreesThem shows.
        top.deleteTreeItemChilds();
        model.clear();
    }
    GenericItem* add(AbstractTreeItem* parent, const QString& id, int index = -1)
    {
        // Owned by the tree after the call; the returned pointer is valid only until the item or
        // one of its ancestors is deleted. A negative index appends.
        auto* item = new GenericItem(id);
        EXPECT_TRUE(item->setTreeItemParent(parent, index < 0 ? parent->getTreeItemChildCount() : index));
        return item;
    }

    LogCapture log;
    GenericItem top;
    Model model;
};

TEST(TreeModel, FollowsRandomEditsUnderTheModelTester)
{
    // Three columns: the tester also checks that cells of the other columns
    // count no rows that index() would not hand out.
    Fixture f;
    // Set up before the tester, which in Warning mode reports what it finds as Qt warnings. The
    // check after the loop expects none.
    MessageCapture messages;
    QAbstractItemModelTester tester(&f.model, QAbstractItemModelTester::FailureReportingMode::Warning);

    // A fixed seed repeats the same edits on every run, so a failing step can be reproduced.
    QRandomGenerator random(20240611);
    // Must list exactly the living items: the loop picks from it at random and uses what it gets.
    std::vector<GenericItem*> items;
    int next = 0, moves = 0, deletions = 0;
    auto attached = [&](GenericItem* item) { return item->getTreeItemParent() != nullptr; };
    for (int step = 0; step < 1000; ++step) {
        // Of the ten values, 0 to 4 insert, 5 to 7 move and 8 to 9 delete, so the tree tends to
        // grow. An empty list leaves insertion as the only possible action.
        const int action = items.empty() ? 0 : random.bounded(10);
        if (action < 5) { // insert a new item somewhere
            AbstractTreeItem* parent = &f.top;
            // About two in three insertions go below an existing item, the rest directly below the
            // top.
            if (!items.empty() && random.bounded(3) > 0) {
                GenericItem* candidate = items[random.bounded(int(items.size()))];
                if (attached(candidate))
                    parent = candidate;
            }
            auto* item = new GenericItem(QStringLiteral("n%1").arg(next++));
            // bounded(n + 1) yields 0 to n, where n stands for the position after the last child.
            ASSERT_TRUE(item->setTreeItemParent(parent, random.bounded(parent->getTreeItemChildCount() + 1)));
            items.push_back(item);
        } else if (action < 8) { // move an item (refusals included)
            GenericItem* item = items[random.bounded(int(items.size()))];
            // The top is the target in about one of four moves. Otherwise the pick may be the item
            // itself or one of its own descendants, which gives the refusals.
            AbstractTreeItem* target = random.bounded(4) == 0
                                           ? static_cast<AbstractTreeItem*>(&f.top)
                                           : items[random.bounded(int(items.size()))];
            // The top has no parent either, yet is a valid target.
            if (!target->getTreeItemParent() && target != &f.top)
                continue;
            MessageCapture quiet;
            if (item->setTreeItemParent(target, random.bounded(target->getTreeItemChildCount() + 1)))
                ++moves;
        } else { // remove and delete an attached item with its subtree
            GenericItem* item = items[random.bounded(int(items.size()))];
            if (!attached(item))
                continue;
            // The pointers are collected before the deletion, which frees the whole subtree.
            // Afterwards they serve only to find the entries to erase from items.
            QList<AbstractTreeItem*> gone;
            item->findTreeItemByObjectType(QStringLiteral("generic"), gone);
            gone << item;
            // Deletion goes through the parent, which announces the row to the model before the
            // item is gone.
            item->getTreeItemParent()->deleteTreeItemChild(item);
            ++deletions;
            for (AbstractTreeItem* g : gone)
                items.erase(std::find(items.begin(), items.end(), g));
        }
    }
    // Makes sure that the random run did enough of each kind of edit, and left a tree large
    // enough, for the comparisons below to mean something.
    EXPECT_GT(moves, 100);
    EXPECT_GT(deletions, 50);
    EXPECT_GT(items.size(), 50u);
    EXPECT_TRUE(messages.texts(QtWarningMsg).isEmpty()) << messages.texts(QtWarningMsg).join('\n').toStdString();
    EXPECT_TRUE(f.log.lines.isEmpty()) << f.log.texts().join('\n').toStdString();
    // Order and nesting must agree, not just the number of rows.
    EXPECT_EQ(modelText(f.model, QModelIndex(), QStringLiteral("top")), treeText(&f.top));

    // Every item is found, and at the row a plain pre-order walk finds.
    std::function<void(const QModelIndex&)> check = [&](const QModelIndex& parent) {
        for (int row = 0; row < f.model.rowCount(parent); ++row) {
            const QModelIndex index = f.model.index(row, 0, parent);
            AbstractTreeItem* item = f.model.getItem(index);
            // The search by item alone has to return the very index that the walk has reached.
            EXPECT_EQ(f.model.findIndex(item, true), index);
            // The same search with a starting index. For a nested row it starts at the row's
            // parent and finds the row; for a top-level row it starts at whatever index the top
            // item has, and an invalid result is expected.
            EXPECT_EQ(f.model.findIndex(parent.isValid() ? parent : f.model.findIndex(&f.top, true), item, false),
                      parent.isValid() ? index : QModelIndex());
            check(index);
        }
    };
    check(QModelIndex());
}

TEST(TreeModel, RowSignalsAndRemovalHook)
{
    Fixture f;
    GenericItem* a = f.add(&f.top, QStringLiteral("a"));
    f.add(a, QStringLiteral("a0"));
    f.add(a, QStringLiteral("a1"));
    // The spies start after the first three items, so the counts below cover only what follows.
    QSignalSpy inserted(&f.model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&f.model, &QAbstractItemModel::rowsRemoved);

    GenericItem* a2 = f.add(a, QStringLiteral("a2"), 2);
    ASSERT_EQ(inserted.count(), 1);
    const QModelIndex aIndex = f.model.findIndex(a, true);
    // The arguments are parent, first row and last row. One inserted row has the same first and
    // last, here 2.
    EXPECT_EQ(inserted.at(0).at(0).value<QModelIndex>(), aIndex);
    EXPECT_EQ(inserted.at(0).at(1).toInt(), 2);
    EXPECT_EQ(inserted.at(0).at(2).toInt(), 2);

    a->deleteTreeItemChild(a2);
    ASSERT_EQ(removed.count(), 1);
    EXPECT_EQ(f.model.removed, QStringList{"a2"});
    EXPECT_EQ(modelText(f.model, QModelIndex(), QStringLiteral("top")), QStringLiteral("top[a[a0,a1]]"));

    // deleteTreeItemChilds takes their rows in one range; the hook hears
    // of them last first, as they are deleted.
    removed.clear();
    a->deleteTreeItemChilds();
    ASSERT_EQ(removed.count(), 1);
    EXPECT_EQ(removed.at(0).at(0).value<QModelIndex>(), aIndex);
    // "a0" and "a1" are rows 0 to 1 of a single signal.
    EXPECT_EQ(removed.at(0).at(1).toInt(), 0);
    EXPECT_EQ(removed.at(0).at(2).toInt(), 1);
    // The leading "a2" is left over from the single deletion above.
    EXPECT_EQ(f.model.removed, QStringList({"a2", "a1", "a0"}));

    // Taken first first (as a panel's widgets go), each child leaves from the
    // front of the list, and their rows still go in one range.
    QStringList deleted;
    for (const QString& id : {QStringLiteral("b0"), QStringLiteral("b1"), QStringLiteral("b2")}) {
        GenericItem* child = f.add(a, id);
        // The id is captured by value because QObject emits destroyed() from its destructor, when
        // the GenericItem part with its id is already gone.
        QObject::connect(child, &QObject::destroyed, [&deleted, id] { deleted.append(id); });
    }
    // Both records are emptied after the three insertions, so they hold only what the next call
    // causes.
    removed.clear();
    f.model.removed.clear();
    a->deleteTreeItemChilds(AbstractTreeItem::ChildOrder::FirstFirst);
    EXPECT_EQ(deleted, QStringList({"b0", "b1", "b2"}));
    EXPECT_EQ(a->getTreeItemChildCount(), 0);
    ASSERT_EQ(removed.count(), 1);
    EXPECT_EQ(removed.at(0).at(1).toInt(), 0);
    EXPECT_EQ(removed.at(0).at(2).toInt(), 2);
    // The hook still hears of the last child first, although the items themselves were destroyed
    // from the front. The order of the hook says nothing about the order of destruction.
    EXPECT_EQ(f.model.removed, QStringList({"b2", "b1", "b0"}));
    EXPECT_EQ(modelText(f.model, QModelIndex(), QStringLiteral("top")), QStringLiteral("top[a]"));
}

// Children that go or come together reach the model as one range: a
// bulk removal, a subtree read in, and a hold whose item goes while it is
// held. Rows, persistent indexes, the selection and a proxy stay in step
// with the tree throughout.
TEST(TreeModel, BulkRowsKeepIndexesSelectionAndProxyInStep)
{
    // The model, a proxy on top of it, and a tester for each. The warnings of both testers end up
    // in messages.
    Fixture f;
    MessageCapture messages;
    QAbstractItemModelTester tester(&f.model, QAbstractItemModelTester::FailureReportingMode::Warning);
    QSortFilterProxyModel proxy;
    proxy.setSourceModel(&f.model);
    QAbstractItemModelTester proxyTester(&proxy, QAbstractItemModelTester::FailureReportingMode::Warning);
    GenericItem* a = f.add(&f.top, QStringLiteral("a"));
    for (int i = 0; i < 5; ++i)
        f.add(a, QStringLiteral("a%1").arg(i));
    // A grandchild, so that a persistent index two levels below the removed range can be checked
    // too.
    f.add(a->getTreeItemChildAt(1), QStringLiteral("a1x"));
    GenericItem* b = f.add(&f.top, QStringLiteral("b"));
    f.add(b, QStringLiteral("b0"));
    const auto indexOf = [&](AbstractTreeItem* item) { return f.model.findIndex(item, true); };
    // The proxy maps every row, as a view that expanded them all would.
    const auto mapAll = [&proxy](const QModelIndex& parent, const auto& self) -> void {
        // QSortFilterProxyModel builds its mapping of a parent when that parent is first asked
        // for. Without this walk the proxy would have little to update when source rows change.
        // The lambda receives itself as an argument since it cannot name itself, and the recursion
        // needs the stated return type.
        for (int row = 0; row < proxy.rowCount(parent); ++row)
            self(proxy.index(row, 0, parent), self);
    };
    mapAll(QModelIndex(), mapAll);

    QItemSelectionModel selection(&f.model);
    // One selected row lies in the range about to go, the other outside it; just the second may
    // remain selected.
    selection.select(indexOf(a->getTreeItemChildAt(2)), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    selection.select(indexOf(b), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // Two indexes inside the removed range, "a3" and "a1x", and two outside it, "b" and "b0".
    const QPersistentModelIndex child(indexOf(a->getTreeItemChildAt(3)));
    const QPersistentModelIndex grandChild(indexOf(a->getTreeItemChildAt(1)->getTreeItemChildAt(0)));
    const QPersistentModelIndex sibling(indexOf(b));
    const QPersistentModelIndex cousin(indexOf(b->getTreeItemChildAt(0)));
    QSignalSpy removed(&f.model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy inserted(&f.model, &QAbstractItemModel::rowsInserted);

    a->deleteTreeItemChilds();
    ASSERT_EQ(removed.count(), 1);
    EXPECT_EQ(removed.at(0).at(0).value<QModelIndex>(), indexOf(a));
    EXPECT_EQ(removed.at(0).at(1).toInt(), 0);
    // Five children, rows 0 to 4, in one signal. "a1x" goes with its parent and gets neither a
    // signal nor a call of the hook.
    EXPECT_EQ(removed.at(0).at(2).toInt(), 4);
    EXPECT_EQ(f.model.removed, QStringList({"a4", "a3", "a2", "a1", "a0"}));
    EXPECT_EQ(f.model.rowCount(indexOf(a)), 0);
    EXPECT_EQ(proxy.rowCount(proxy.mapFromSource(indexOf(a))), 0);
    EXPECT_FALSE(child.isValid());
    EXPECT_FALSE(grandChild.isValid());
    // Fatal, because the next lines look the items up through these indexes.
    ASSERT_TRUE(sibling.isValid() && cousin.isValid());
    EXPECT_EQ(f.model.getItem(sibling), b);
    EXPECT_EQ(f.model.getItem(cousin), b->getTreeItemChildAt(0));
    EXPECT_EQ(selection.selectedRows(), QModelIndexList{indexOf(b)});
    EXPECT_EQ(modelText(f.model, QModelIndex(), QStringLiteral("top")), QStringLiteral("top[a,b[b0]]"));

    // A subtree read in below an item the proxy maps comes as its row and,
    // once read whole, one range of its children.
    QDomDocument document;
    ASSERT_TRUE(document.setContent(QStringLiteral(
        "<item id='c'><item id='c0'/><item id='c1'><item id='c1x'/><item id='c1y'/></item><item id='c2'/></item>")));
    // The proxy has to know the now empty "a" again before rows are added below it.
    mapAll(QModelIndex(), mapAll);
    AbstractTreeItem* c = a->importChildFromXmlX(document.documentElement(), Version(2, 38, 0), -1);
    ASSERT_NE(c, nullptr);
    // One signal for "c" under "a", and one for rows 0 to 2 under "c". "c1x" and "c1y" come inside
    // the node of "c1" without a signal of their own.
    ASSERT_EQ(inserted.count(), 2);
    EXPECT_EQ(inserted.at(0).at(0).value<QModelIndex>(), indexOf(a));
    EXPECT_EQ(inserted.at(1).at(0).value<QModelIndex>(), indexOf(c));
    EXPECT_EQ(inserted.at(1).at(1).toInt(), 0);
    EXPECT_EQ(inserted.at(1).at(2).toInt(), 2);
    // The nested items must be there although no separate signal announced them.
    EXPECT_EQ(modelText(f.model, QModelIndex(), QStringLiteral("top")), treeText(&f.top));
    EXPECT_EQ(proxy.rowCount(proxy.mapFromSource(indexOf(c))), 3);
    EXPECT_EQ(selection.selectedRows(), QModelIndexList{indexOf(b)});

    // A held item that goes while it is held takes its hold along; the
    // release that follows touches nothing.
    {
        // Taking the hold removes the rows below "b" from the model while "b0" stays in the tree,
        // so the index of "b0" turns invalid at once.
        const ChildRowsHold hold(b);
        EXPECT_FALSE(cousin.isValid());
        EXPECT_TRUE(f.model.isUnderHold(b));
        // Deletes the item that hold refers to. The end of the block then releases a hold on an
        // item that no longer exists.
        f.top.deleteTreeItemChild(b);
        EXPECT_FALSE(sibling.isValid());
        // Another part of the tree changes meanwhile, and its row has to appear as usual.
        f.add(&f.top, QStringLiteral("d"));
    }
    EXPECT_EQ(modelText(f.model, QModelIndex(), QStringLiteral("top")), treeText(&f.top));
    EXPECT_TRUE(selection.selectedRows().isEmpty());

    // The top's own children: all rows go, and those that come back while
    // it is held show at the release.
    {
        // Holding the top empties the entire model. "e" and "a5" are added to the tree but must
        // not show until the release, which the row count inside the block confirms.
        const ChildRowsHold hold(&f.top);
        EXPECT_EQ(f.model.rowCount(), 0);
        f.add(&f.top, QStringLiteral("e"), 0);
        f.add(a, QStringLiteral("a5"));
        EXPECT_EQ(f.model.rowCount(), 0);
    }
    EXPECT_EQ(modelText(f.model, QModelIndex(), QStringLiteral("top")), treeText(&f.top));
    mapAll(QModelIndex(), mapAll);
    // "e" was put at index 0, before "a" and "d"; "b" is gone. That makes three rows.
    EXPECT_EQ(proxy.rowCount(), 3);
    EXPECT_TRUE(f.log.texts().isEmpty()) << f.log.texts().join('\n').toStdString();
    // QAbstractItemModelTester starts its reports with FAIL, so only its findings count here and
    // other warnings do not.
    EXPECT_FALSE(messages.texts(QtWarningMsg).join('\n').contains("FAIL")) << messages.texts().join('\n').toStdString();
}

TEST(TreeModel, ItemsTheModelDoesNotShowAreLoggedNotFollowed)
{
    Fixture f;
    GenericItem* a = f.add(&f.top, QStringLiteral("a"));
    // An item outside the model whose row signals reach it anyway.
    GenericItem stranger(QStringLiteral("s"));
    GenericItem child(QStringLiteral("c"));
    // Connected by hand: stranger hangs below no scope root, so configureTreeItem() does not do
    // it.
    QObject::connect(&stranger, &AbstractTreeItemQObject::afterRowInserted, &f.model,
                     &AbstractTreeModel::onAfterRowInserted);
    QObject::connect(&stranger, &AbstractTreeItemQObject::beforeRowRemoved, &f.model,
                     &AbstractTreeModel::onBeforeRowRemoved);
    // Watches the signal that opens an insertion, so even one that was begun without a row being
    // added would be counted.
    QSignalSpy inserted(&f.model, &QAbstractItemModel::rowsAboutToBeInserted);
    MessageCapture messages;
    ASSERT_TRUE(child.setTreeItemParent(&stranger, 0));
    EXPECT_TRUE(f.log.contains(QStringLiteral("AbstractTreeModel::onAfterRowInserted(): parent not found")));
    EXPECT_EQ(inserted.count(), 0);
    // Brings about the removal signal and also takes child out of stranger, whose destructor
    // deletes its children; child lives on the stack.
    ASSERT_TRUE(child.setTreeItemParent(nullptr, 0));
    EXPECT_TRUE(f.log.contains(QStringLiteral("AbstractTreeModel::onBeforeRowRemoved(): item not found")));

    // A row the parent does not have is an invalid index, whether the model
    // shows the parent or not.
    for (AbstractTreeItem* parent : {static_cast<AbstractTreeItem*>(a), static_cast<AbstractTreeItem*>(&stranger)}) {
        // Each pass must produce its own single error.
        f.log.clear();
        // child is detached by now, so neither parent can name a row for it. For stranger the
        // message is again "invalid index" and not "parent not found", which shows that the row is
        // looked at before the parent.
        f.model.onAfterRowInserted(parent, &child);
        EXPECT_EQ(f.log.texts(QvLog_Interface::Type_error),
                  QStringList{QStringLiteral("AbstractTreeModel::onAfterRowInserted(): invalid index")});
    }
    EXPECT_EQ(inserted.count(), 0);
    EXPECT_EQ(f.model.rowCount(f.model.findIndex(a, true)), 0);
}

TEST(TreeModel, IndexesColumnsAndEdits)
{
    Fixture f;
    GenericItem* a = f.add(&f.top, QStringLiteral("a"));
    f.add(a, QStringLiteral("a0"));
    const QModelIndex aIndex = f.model.index(0, 0);
    EXPECT_EQ(f.model.getItem(aIndex), a);
    // An invalid index stands for the top item, which has no row.
    EXPECT_EQ(f.model.getItem(QModelIndex()), &f.top);

    // Children hang only below the first column, and only there are they
    // counted.
    const QModelIndex aTitle = f.model.index(0, 1);
    EXPECT_FALSE(f.model.index(0, 0, aTitle).isValid());
    EXPECT_TRUE(f.model.index(0, 1, aIndex).isValid());
    EXPECT_EQ(f.model.index(0, 1, aIndex).column(), 1);
    EXPECT_EQ(f.model.rowCount(aIndex), 1);
    // The same row counts one child through column 0 and none through column 2. A view that walks
    // the cells of the other columns would otherwise meet rows that index() refuses to hand out.
    EXPECT_EQ(f.model.rowCount(f.model.index(0, 2)), 0);
    EXPECT_EQ(f.model.rowCount(aTitle), 0);
    EXPECT_FALSE(f.model.hasChildren(aTitle));
    EXPECT_TRUE(f.model.hasChildren(aIndex));
    EXPECT_EQ(f.model.parent(f.model.index(0, 1, aIndex)), aIndex);
    EXPECT_FALSE(f.model.parent(aIndex).isValid());

    EXPECT_EQ(f.model.getColumnIndex(AbstractTreeModelItem::Column_object), 2);
    // -1 means that the model has no column of this kind.
    EXPECT_EQ(f.model.getColumnIndex(AbstractTreeModelItem::Column_value), -1);
    EXPECT_EQ(f.model.getColumnIndex(QStringLiteral("title")), 1);
    // The text is matched with the property name, not with the caption; "Path" is only a caption.
    EXPECT_EQ(f.model.getColumnIndex(QStringLiteral("Path")), -1);
    EXPECT_EQ(f.model.headerData(2, Qt::Horizontal), QVariant(QStringLiteral("Object")));
    // The columns are 0 to 2, so 3 is the first one past the end.
    EXPECT_FALSE(f.model.headerData(3, Qt::Horizontal).isValid());
    EXPECT_FALSE(f.model.headerData(0, Qt::Vertical).isValid());
    EXPECT_EQ(f.model.data(f.model.index(0, 2)), QVariant(QStringLiteral("generic")));
    EXPECT_FALSE(f.model.data(f.model.index(0, 7)).isValid());
    EXPECT_TRUE(f.model.flags(aTitle).testFlag(Qt::ItemIsEditable));
    EXPECT_FALSE(f.model.flags(aIndex).testFlag(Qt::ItemIsEditable));
    EXPECT_EQ(f.model.flags(QModelIndex()), Qt::NoItemFlags);

    // Edits reach the node as text; a refused edit signals nothing.
    QSignalSpy changed(&f.model, &QAbstractItemModel::dataChanged);
    EXPECT_TRUE(f.model.setData(aTitle, 42));
    // The number 42 went in as an int and has arrived in the node as a string.
    EXPECT_EQ(static_cast<Node*>(f.model.getModelItem(aTitle))->lastValueType, int(QMetaType::QString));
    EXPECT_EQ(f.model.data(aIndex), QVariant(QStringLiteral("a:42")));
    // Refused by the node for being empty; the next one is refused because the path column takes
    // no edits. The count of 1 belongs to the first edit alone.
    EXPECT_FALSE(f.model.setData(aTitle, QString()));
    EXPECT_FALSE(f.model.setData(aIndex, QStringLiteral("x")));
    EXPECT_EQ(changed.count(), 1);

    // An item reports its changes through its model.
    changed.clear();
    a->raiseDataChanged();
    ASSERT_EQ(changed.count(), 1);
    // The change covers the whole row, from column 0 to the last column, 2.
    EXPECT_EQ(changed.at(0).at(0).value<QModelIndex>(), aIndex);
    EXPECT_EQ(changed.at(0).at(1).value<QModelIndex>(), f.model.index(0, 2));
    EXPECT_EQ(a->getModelIndex(), QPersistentModelIndex(aIndex));
    a->raiseValueChanged(); // no value column: nothing
    EXPECT_EQ(changed.count(), 1);
}

TEST(TreeModelItem, ChildrenAndRanges)
{
    LogCapture log;
    // Nodes without items are enough here, as only the parent and child bookkeeping is under test.
    // A node without a parent reports 0 as its own index.
    Node root(nullptr);
    EXPECT_EQ(root.childIndex(), 0);
    auto* n0 = new Node(nullptr);
    auto* n1 = new Node(nullptr);
    auto* n2 = new Node(nullptr);
    // Positions out of range are moved to the nearest end: 5 in an empty node becomes 0, and -3
    // becomes 0, which pushes n1 to row 1. Position 2 is then the end, so the order is n0, n1, n2.
    EXPECT_TRUE(root.insertChild(5, n1));
    EXPECT_TRUE(root.insertChild(-3, n0));
    EXPECT_TRUE(root.insertChild(2, n2));
    EXPECT_EQ(root.child(-1), nullptr);
    EXPECT_EQ(root.child(3), nullptr);
    EXPECT_EQ(n2->childIndex(), 2);
    EXPECT_EQ(n0->parent(), &root);

    Node other(nullptr);
    // n1 still belongs to root. The refusal leaves it there, so no node ends up with two owners.
    EXPECT_FALSE(other.insertChild(0, n1));
    EXPECT_TRUE(log.contains(
        QStringLiteral("AbstractTreeModelItem::insertChild(): consistency error, expecting parent to be NULL")));
    EXPECT_EQ(other.childCount(), 0);

    // Removing nothing succeeds, whereas five rows from position 1 exceed the three there are. The
    // refused call removes none of them, not even the two that would fit.
    EXPECT_TRUE(root.removeChildren(0, 0));
    EXPECT_FALSE(root.removeChildren(1, 5));
    EXPECT_TRUE(log.contains(QStringLiteral("AbstractTreeModelItem::removeChildren(): invalid index")));
    EXPECT_EQ(root.childCount(), 3);
    EXPECT_TRUE(root.removeChildren(1, 2));
    EXPECT_EQ(root.childCount(), 1);
}

// Ranges whose end lies beyond the int range: position + count must not be
// computed (a signed overflow, which the sanitizer build aborts on and a
// release build turns into a huge loop over freed rows).
TEST(TreeModelItem, RangesBeyondTheIntRangeAreInvalid)
{
    LogCapture log;
    Node root(nullptr);
    for (int i = 0; i < 3; ++i)
        root.insertChild(i, new Node(nullptr));
    // With three rows, a range from position 1 can hold at most 3 - 1 = 2. The pair {2, INT_MAX -
    // 1} would add up to one more than INT_MAX. {4, 0} fails on its position alone, though it asks
    // for no rows, and {-1, 2} would end inside the list but starts before it.
    const int ranges[][2] = {{1, INT_MAX}, {3, INT_MAX}, {INT_MAX, 1}, {INT_MAX, INT_MAX}, {2, INT_MAX - 1},
                             {4, 0},       {INT_MIN, 1}, {-1, 2}};
    for (const auto& range : ranges) {
        // Without this the messages of earlier ranges would pile up and the comparison with a list
        // of one would fail.
        log.clear();
        EXPECT_FALSE(root.removeChildren(range[0], range[1])) << range[0] << ", " << range[1];
        EXPECT_EQ(log.texts(QvLog_Interface::Type_error),
                  QStringList{QStringLiteral("AbstractTreeModelItem::removeChildren(): invalid index")})
            << range[0] << ", " << range[1];
        EXPECT_EQ(root.childCount(), 3);
    }
    // The edges that are in range still work: nothing at the end, all rows.
    EXPECT_TRUE(root.removeChildren(3, 0));
    // A negative count at a valid position is taken as nothing to remove: the call succeeds and
    // all three rows stay.
    EXPECT_TRUE(root.removeChildren(1, INT_MIN));
    EXPECT_EQ(root.childCount(), 3);
    EXPECT_TRUE(root.removeChildren(0, 3));
    EXPECT_EQ(root.childCount(), 0);
}

TEST(TreeModel, DestroyedWithRowsLogsAndFreesThem)
{
    LogCapture log;
    {
        GenericItem top(QStringLiteral("top"));
        top.setTreeItemScopeRoot(true);
        // Held by a pointer so that the model can be destroyed while the tree is still alive.
        auto model = std::make_unique<Model>(&top);
        top.setModel(model.get());
        auto* a = new GenericItem(QStringLiteral("a"));
        ASSERT_TRUE(a->setTreeItemParent(&top, 0));
        // The model hears nothing more from top, and clear() is deliberately not called, so the
        // row of "a" is still there when the model goes.
        QObject::disconnect(&top, nullptr, model.get(), nullptr);
        model.reset();
        EXPECT_TRUE(log.contains(
            QStringLiteral("AbstractTreeModel::~AbstractTreeModel(): ERROR, expecting _root to have no childs")));
        // The error is followed by further output; the last entry is of the debug type.
        EXPECT_EQ(log.lines.last().first, QvLog_Interface::Type_debug);
        a->disconnectRecursive();
    }
}

// --- The Qt variants ----------------------------------------------------------------

template <typename Variant>
class QtVariant : public ::testing::Test
{
};

// The smallest item that can be instantiated on the QObject base: the overrides return fixed or
// invalid values. The Signals and QtParent aliases let one typed test body serve this class and
// WidgetItem.
class ObjectItem : public AbstractTreeItemQObject
{
public:
    ObjectItem()
        : AbstractTreeItemQObject(QStringLiteral("o"), QStringLiteral("object"), true)
    {
    }
    QString getTreeItemUniqueId() const override { return QStringLiteral("o"); }
    AbstractTreeItem* createInstance() override { return new ObjectItem; }
    void connectToAll() override {}
    void disconnectFromAll() override {}
    QVariant setKavrioProperty(QString, QVariant) override { return QVariant(); }
    QVariant getKavrioProperty(QString) const override { return QVariant(); }
    QString getObjectGroup() override { return QString(); }
    using Signals = AbstractTreeItemQObject;
    using QtParent = QObject;
    // Unqualified on purpose: a member named "parent" in the tree item base
    // would make this ambiguous with QObject::parent() and stop the build.
    QObject* qtParent() const { return parent(); }
};

// Counterpart of ObjectItem on the QWidget base, with the same set of members because the typed
// tests use both alike. Being a widget, it needs a QApplication before it is constructed.
class WidgetItem : public AbstractTreeItemQWidget
{
public:
    WidgetItem()
        : AbstractTreeItemQWidget(QStringLiteral("w"), QStringLiteral("widget"), true)
    {
    }
    QString getTreeItemUniqueId() const override { return QStringLiteral("w"); }
    AbstractTreeItem* createInstance() override { return new WidgetItem; }
    void connectToAll() override {}
    void disconnectFromAll() override {}
    QVariant setKavrioProperty(QString, QVariant) override { return QVariant(); }
    QVariant getKavrioProperty(QString) const override { return QVariant(); }
    QString getObjectGroup() override { return QString(); }
    using Signals = AbstractTreeItemQWidget;
    using QtParent = QWidget;
    // Unqualified on purpose: a member named "parent" in the tree item base
    // would make this ambiguous with QObject::parent() and stop the build.
    QObject* qtParent() const { return parent(); }
};

using Variants = ::testing::Types<ObjectItem, WidgetItem>;
// Each TYPED_TEST below is run once for ObjectItem and once for WidgetItem.
TYPED_TEST_SUITE(QtVariant, Variants);

TYPED_TEST(QtVariant, NotificationsCarryTheItemPart)
{
    // QSignalSpy stores the arguments as QVariant and needs the pointer type registered for that.
    qRegisterMetaType<AbstractTreeItem*>();
    using Signals = typename TypeParam::Signals;
    TypeParam item;
    GenericItem child(QStringLiteral("c"));
    // The item has several base classes, so its AbstractTreeItem part may lie at another address
    // than the object itself. The signals have to carry this converted pointer.
    AbstractTreeItem* self = &item;
    QSignalSpy start(&item, &Signals::startEditProperty);
    QSignalSpy stop(&item, &Signals::stopEditProperty);
    QSignalSpy inserted(&item, &Signals::afterRowInserted);
    QSignalSpy removed(&item, &Signals::beforeRowRemoved);

    item.notifyStartEditProperty();
    item.notifyStopEditProperty();
    // child is not attached to item; the notifications are called directly, so only the signals
    // and their arguments are tested.
    item.notifyAfterRowInserted(&child);
    item.notifyBeforeRowRemoved(&child);
    ASSERT_EQ(start.count(), 1);
    EXPECT_EQ(start.at(0).at(0).template value<AbstractTreeItem*>(), self);
    ASSERT_EQ(stop.count(), 1);
    EXPECT_EQ(stop.at(0).at(0).template value<AbstractTreeItem*>(), self);
    ASSERT_EQ(inserted.count(), 1);
    EXPECT_EQ(inserted.at(0).at(0).template value<AbstractTreeItem*>(), self);
    EXPECT_EQ(inserted.at(0).at(1).template value<AbstractTreeItem*>(), static_cast<AbstractTreeItem*>(&child));
    ASSERT_EQ(removed.count(), 1);
    // Argument 0 is the sender's own item part, argument 1 the child.
    EXPECT_EQ(removed.at(0).at(1).template value<AbstractTreeItem*>(), static_cast<AbstractTreeItem*>(&child));
}

// A compile-level regression as much as a test: in an item that is both a
// tree item and a QObject (or QWidget), parent() names the Qt parent, and the
// tree parent is reached through getTreeItemParent().
TYPED_TEST(QtVariant, ParentIsTheQtParent)
{
    typename TypeParam::QtParent owner;
    // On the heap because owner deletes it when the test ends.
    auto* item = new TypeParam;
    EXPECT_EQ(item->parent(), nullptr);
    EXPECT_EQ(item->qtParent(), nullptr);
    item->setParent(&owner);
    EXPECT_EQ(item->parent(), &owner);
    EXPECT_EQ(item->qtParent(), &owner);
    // Setting the Qt parent must not make the item part of any item tree.
    EXPECT_EQ(item->getTreeItemParent(), nullptr);
    // Owned by its Qt parent from here on.
}

TEST(TreeItemGeneric, PlainListWithoutChecks)
{
    // The braces matter: with round brackets around QString() the line would declare a function.
    GenericItem list{QString()};
    GenericItem a(QStringLiteral("a")), b(QStringLiteral("b")), c(QStringLiteral("c"));
    EXPECT_FALSE(list.hasTreeItemChilds());
    EXPECT_EQ(list.getTreeItemUniqueId(), QString());
    EXPECT_EQ(list.indexOfTreeItemChild(&a), -1);
    list.insertTreeItemChild(0, &a);
    list.insertTreeItemChild(1, &b);
    // 10 lies past the end, so "c" is appended and lands at index 2.
    list.insertTreeItemChild(10, &c);
    EXPECT_EQ(list.indexOfTreeItemChild(&c), 2);
    // -1 inserts at the front, and an entry that is already listed is accepted again: c, a, b, c.
    // Nothing is checked for duplicates here.
    list.insertTreeItemChild(-1, &c);
    EXPECT_EQ(list.getTreeItemChildCount(), 4);
    EXPECT_EQ(list.getTreeItemChildAt(0), &c);
    // Takes out only the first occurrence, leaving a, b, c with "c" at index 2.
    list.removeOneTreeItemChild(&c);
    EXPECT_EQ(list.getTreeItemChildCount(), 3);
    EXPECT_EQ(list.indexOfTreeItemChild(&c), 2);
    EXPECT_FALSE(list.getKavrioProperty(QStringLiteral("x")).isValid());
    EXPECT_FALSE(list.setKavrioProperty(QStringLiteral("x"), 1).isValid());
    // The list does not own its entries; they are stack objects here.
    list.removeOneTreeItemChild(&a);
    // The list has to be empty before its destructor runs deleteTreeItemChilds(), because these
    // entries were not allocated with new.
    list.removeOneTreeItemChild(&b);
    list.removeOneTreeItemChild(&c);
}

TEST(TreeItemGeneric, DisconnectCutsOnlyTheRowSignals)
{
    qRegisterMetaType<AbstractTreeItem*>();
    GenericItem item(QStringLiteral("i"));
    GenericItem child(QStringLiteral("c"));
    QObject receiver;
    int rows = 0, edits = 0;
    // receiver is the context object of the three connections. Both row signals share one counter,
    // since neither may arrive after the cut, while the edit signal is counted separately.
    QObject::connect(&item, &AbstractTreeItemQObject::afterRowInserted, &receiver, [&] { ++rows; });
    QObject::connect(&item, &AbstractTreeItemQObject::beforeRowRemoved, &receiver, [&] { ++rows; });
    QObject::connect(&item, &AbstractTreeItemQObject::startEditProperty, &receiver, [&] { ++edits; });
    // Cuts the item's row signals but leaves the edit signal connected, so of the three
    // notifications below just the last one is counted.
    item.disconnectFromAll();
    item.notifyAfterRowInserted(&child);
    item.notifyBeforeRowRemoved(&child);
    item.notifyStartEditProperty();
    EXPECT_EQ(rows, 0);
    EXPECT_EQ(edits, 1);
}

} // namespace

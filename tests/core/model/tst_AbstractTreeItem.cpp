/*
 * Exercises the rules of AbstractTreeItem: moving items between parents, finding them by id or
 * path, cloning, the generated documentation and the property editor. The tree tests mostly build
 * a small Tree, act on it and compare up to three records: the text from dump(), the shared
 * journal of hooks and the captured messages. Refused moves and state texts are tables run by one
 * parameterised test each. Items that have a parent are deleted by it, so a test that detaches an
 * item must either attach it again or delete it. The editor tests also depend on deferred deletes
 * being flushed by hand, as no event loop runs.
 */
#include "AbstractTreeItem.h"
#include "AbstractTreeItem_PropertyEditor.h"
#include "KavrioProperty_RegexValidator.h"
#include "MessageCapture.h"
#include "QtPrinters.h"
#include "TestListItem.h"
#include "TreeItemWidgetItem.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QIntValidator>
#include <QLineEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <unistd.h>

namespace {

// The tree as text: ids with their children in brackets; "!" marks an item
// that is not connected, "?" a child whose parent link is wrong.
QString dump(const AbstractTreeItem* item)
{
    // An item without an id adds no text of its own, so it shows as an empty slot between commas,
    // as in "a[a1,,x]".
    QString text = item->getTreeItemUniqueId();
    if (!item->isTreeItemConnected())
        text += QLatin1Char('!');
    if (item->getTreeItemChildCount() == 0)
        return text;
    QStringList parts;
    for (int i = 0; i < item->getTreeItemChildCount(); ++i) {
        const AbstractTreeItem* child = item->getTreeItemChildAt(i);
        // Compares the child's own parent pointer with the item that lists it, so a move that
        // updated just one of the two sides shows up in the text.
        parts << (child->getTreeItemParent() == item ? QString() : QStringLiteral("?")) + dump(child);
    }
    return text + QLatin1Char('[') + parts.join(QLatin1Char(',')) + QLatin1Char(']');
}

// root (scope root) with a[a1, a2, x] and b[b1, x2], plus a detached leaf
// that takes no children.
struct Tree
{
    Tree()
    {
        root = new TestListItem(QStringLiteral("root"), QStringLiteral("root"), true, &journal);
        // Comes before the first add(): an item that joins a tree without a scope root can not be
        // configured and raises a critical message.
        root->setTreeItemScopeRoot(true);
        a = add(root, QStringLiteral("a"));
        b = add(root, QStringLiteral("b"));
        a1 = add(a, QStringLiteral("a1"));
        a2 = add(a, QStringLiteral("a2"));
        x = add(a, QStringLiteral("x"));
        b1 = add(b, QStringLiteral("b1"));
        // Has the same id as a's third child. That is allowed, since ids need to differ only among
        // siblings, and it gives the tests an item that can not move from a to b.
        x2 = add(b, QStringLiteral("x"));
        // Stays outside the tree and gets no journal, so root does not delete it and the
        // unique_ptr has to.
        leaf = std::make_unique<TestListItem>(QStringLiteral("leaf"), QStringLiteral("leaf"), false);
        // Drops the notes made while building, so a test's journal starts with its own first step.
        journal.clear();
    }
    // Takes the attached items along through ~TestListItem. This runs before the members are
    // destroyed, so the journal is still there for their last notes.
    ~Tree() { delete root; }

    TestListItem* add(TestListItem* parent, const QString& id)
    {
        auto* item = new TestListItem(id, QStringLiteral("test"), true, &journal);
        // Index -1 appends, which keeps the children in the order of the calls above.
        EXPECT_TRUE(item->setTreeItemParent(parent, -1));
        return item;
    }

    QStringList journal;
    TestListItem* root;
    TestListItem *a, *b, *a1, *a2, *x, *b1, *x2;
    std::unique_ptr<TestListItem> leaf;
};

// root carries the "!" because an item is connected when it joins a parent, and root has none.
const char* const initialTree = "root![a[a1,a2,x],b[b1,x]]";

// One move that must be refused. In the expected messages 'test' is the object type of the moved
// item, not its id, while places in the tree are given as paths such as 'a.a1'.
struct RefusalCase
{
    // Becomes part of the test's name, where googletest accepts only letters, digits and
    // underscores.
    const char* name;
    // Prepares the knobs and returns {item to move, new parent}.
    std::function<std::pair<AbstractTreeItem*, AbstractTreeItem*>(Tree&)> setup;
    QtMsgType type;
    const char* message;
};

class ParentRefusal : public ::testing::TestWithParam<RefusalCase>
{
};

// Takes a snapshot of the tree, the parent, the index and the path, tries the move and expects the
// same values afterwards. This holds for moves refused at once and for the one that fails halfway
// and has to be undone.
TEST_P(ParentRefusal, LeavesBothTreesAsTheyWereAndSaysWhy)
{
    const RefusalCase& c = GetParam();
    Tree tree;
    const auto [item, target] = c.setup(tree);
    // The text covers what hangs below root, so it shows changes at the old parent as well as at a
    // target inside the tree.
    const QString before = dump(tree.root);
    const AbstractTreeItem* oldParent = item->getTreeItemParent();
    const int oldIndex = oldParent ? oldParent->indexOfTreeItemChild(item) : -1;
    const QString oldPath = item->getTreeItemPath();

    MessageCapture messages;
    EXPECT_FALSE(item->setTreeItemParent(target, 0));

    EXPECT_EQ(dump(tree.root), before);
    EXPECT_EQ(item->getTreeItemParent(), oldParent);
    if (oldParent) {
        EXPECT_EQ(oldParent->indexOfTreeItemChild(item), oldIndex);
    }
    EXPECT_EQ(item->getTreeItemPath(), oldPath);
    // An item taken out of its parent is disconnected on the way, so after a failed insertion this
    // also proves that it was connected again.
    EXPECT_TRUE(item->isTreeItemConnected());
    EXPECT_TRUE(messages.contains(c.type, QString::fromUtf8(c.message))) << messages.texts().join('\n').toStdString();
}

// The cases differ in who objects: the target, the item itself or the position in the tree.
// AlreadyChildWithId moves a1 onto the parent it already has; the id found there is its own, and
// the move is refused like any duplicate. An item without an id is treated differently, see
// DetachAndSameParentWithoutId.
INSTANTIATE_TEST_SUITE_P(
    Refusals, ParentRefusal,
    ::testing::Values(
        RefusalCase{"TargetTakesNoChildren",
                    [](Tree& t) { return std::make_pair<AbstractTreeItem*, AbstractTreeItem*>(t.a1, t.leaf.get()); },
                    QtCriticalMsg, "'leaf' does not accept childs"},
        RefusalCase{"TargetBelowItself",
                    [](Tree& t) { return std::make_pair<AbstractTreeItem*, AbstractTreeItem*>(t.a, t.a1); },
                    QtCriticalMsg, "'a' can not become a child of 'a.a1', which is part of its own subtree"},
        RefusalCase{"TargetIsItself",
                    [](Tree& t) { return std::make_pair<AbstractTreeItem*, AbstractTreeItem*>(t.b, t.b); },
                    QtCriticalMsg, "'b' can not become a child of 'b', which is part of its own subtree"},
        // A move that a rule refuses anyway keeps that rule's message.
        RefusalCase{"TargetBelowItselfAndRefused",
                    [](Tree& t) {
                        // Two reasons apply at once here: a1 lies below a, and a takes no parent.
                        // The expected message is that of the second.
                        t.a->refuseParents = true;
                        return std::make_pair<AbstractTreeItem*, AbstractTreeItem*>(t.a, t.a1);
                    },
                    QtCriticalMsg, "'test' does not accept 'a.a1' as parent"},
        RefusalCase{"SiblingHasTheId",
                    [](Tree& t) { return std::make_pair<AbstractTreeItem*, AbstractTreeItem*>(t.x, t.b); },
                    QtCriticalMsg, "'b' already contains a child 'test' (Unique flag set)"},
        RefusalCase{"AlreadyChildWithId",
                    [](Tree& t) { return std::make_pair<AbstractTreeItem*, AbstractTreeItem*>(t.a1, t.a); },
                    QtCriticalMsg, "'a' already contains a child 'test' (Unique flag set)"},
        RefusalCase{"ItemRefusesParent",
                    [](Tree& t) {
                        // b has no child with the id a1 and a1 is not above b, so this knob is the
                        // only reason for the refusal.
                        t.a1->refuseParents = true;
                        return std::make_pair<AbstractTreeItem*, AbstractTreeItem*>(t.a1, t.b);
                    },
                    QtCriticalMsg, "'test' does not accept 'b' as parent"},
        RefusalCase{"TargetNotReady",
                    [](Tree& t) {
                        // Set on the target this time; a1 itself would accept b.
                        t.b->childEnabled = false;
                        return std::make_pair<AbstractTreeItem*, AbstractTreeItem*>(t.a1, t.b);
                    },
                    QtCriticalMsg, "'b' is not ready to accept 'test' as child"},
        // The insertion itself fails after the item left its old parent: the
        // item must go back to the same place.
        RefusalCase{"InsertFailsAfterRemoval",
                    [](Tree& t) {
                        // a2 is the middle child in a[a1,a2,x], so putting it back at the front or
                        // at the end instead of at index 1 would change the dump.
                        t.b->insertFails = true;
                        return std::make_pair<AbstractTreeItem*, AbstractTreeItem*>(t.a2, t.b);
                    },
                    QtCriticalMsg, "Consistency error, 'test' could not be set as child of b"}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

TEST(TreeProtocol, AcceptedMoveUpdatesPathsAndReconnects)
{
    Tree tree;
    // The full path starts at the topmost item; the scope path leaves out the scope root, here
    // root, and starts below it.
    EXPECT_EQ(tree.a1->getTreeItemPath(), QStringLiteral("root.a.a1"));
    EXPECT_EQ(tree.a1->getTreeItemScopePath(), QStringLiteral("a.a1"));

    // Index 1 counts in the new parent: a1 lands between b1 and x.
    ASSERT_TRUE(tree.a1->setTreeItemParent(tree.b, 1));
    EXPECT_EQ(dump(tree.root), QStringLiteral("root![a[a2,x],b[b1,a1,x]]"));
    EXPECT_EQ(tree.a1->getTreeItemPath(), QStringLiteral("root.b.a1"));
    EXPECT_EQ(tree.a1->getTreeItemScopePath(), QStringLiteral("b.a1"));
    // The order matters to the hooks. The removal is announced while a1 is still listed at 0, and
    // the insertion once it is listed at 1 and connected. Leaving disconnects before it
    // unconfigures; joining configures before it connects.
    EXPECT_EQ(tree.journal, QStringList({"removing a1 at 0", "disconnect a1", "unconfigure a1", "configure a1",
                                         "connect a1", "inserted a1 at 1"}));
    // The look-up by id has to follow the move on both sides, or the old parent would still return
    // an item it no longer holds.
    EXPECT_EQ(tree.b->findTreeItemChildByUniqueId(QStringLiteral("a1")), tree.a1);
    EXPECT_EQ(tree.a->findTreeItemChildByUniqueId(QStringLiteral("a1")), nullptr);

    // A whole subtree moves with its item; children connect after parents and
    // disconnect before them.
    tree.journal.clear();
    ASSERT_TRUE(tree.b->setTreeItemParent(tree.a, 0));
    EXPECT_EQ(dump(tree.root), QStringLiteral("root![a[b[b1,a1,x],a2,x]]"));
    EXPECT_EQ(tree.a1->getTreeItemPath(), QStringLiteral("root.a.b.a1"));
    // The first nine notes are the leaving: one "removing" plus two notes for each of the four
    // items b, b1, a1 and x. The row hooks name b alone, since its children keep their parent.
    EXPECT_EQ(tree.journal.mid(0, 9),
              QStringList({"removing b at 1", "disconnect b1", "unconfigure b1", "disconnect a1", "unconfigure a1",
                           "disconnect x", "unconfigure x", "disconnect b", "unconfigure b"}));
    // The other nine are the joining, with b first, so that a child finds its parent already
    // connected.
    EXPECT_EQ(tree.journal.mid(9), QStringList({"configure b", "connect b", "configure b1", "connect b1",
                                                "configure a1", "connect a1", "configure x", "connect x",
                                                "inserted b at 0"}));
}

TEST(TreeProtocol, DetachAndSameParentWithoutId)
{
    Tree tree;
    // Items without an id are not caught by the id check: moving one onto its
    // own parent is a note, not a refusal.
    tree.a2->setId(QString());
    MessageCapture messages;
    EXPECT_TRUE(tree.a2->setTreeItemParent(tree.a, 0));
    EXPECT_TRUE(messages.contains(QtInfoMsg, QStringLiteral("'a.' is already child of 'a'")));
    // The requested index 0 had no effect: the item without an id is still the middle child, seen
    // as the empty slot between a1 and x.
    EXPECT_EQ(dump(tree.root), QStringLiteral("root![a[a1,,x],b[b1,x]]"));

    // A null parent detaches. From here until x joins b, root would not delete it.
    EXPECT_TRUE(tree.x->setTreeItemParent(nullptr, 0));
    EXPECT_EQ(tree.x->getTreeItemParent(), nullptr);
    EXPECT_FALSE(tree.x->isTreeItemConnected());
    // With no parent left, the path shrinks to the item's own id.
    EXPECT_EQ(tree.x->getTreeItemPath(), QStringLiteral("x"));
    EXPECT_EQ(dump(tree.root), QStringLiteral("root![a[a1,],b[b1,x]]"));
    // Detached, x still can not join b, whose child already has its id.
    EXPECT_FALSE(tree.x->setTreeItemParent(tree.b, -1));
    // The new id removes the conflict with b's child x, so the same move now succeeds and the tree
    // owns the item again.
    tree.x->setId(QStringLiteral("x3"));
    EXPECT_TRUE(tree.x->setTreeItemParent(tree.b, -1));
    EXPECT_EQ(dump(tree.root), QStringLiteral("root![a[a1,],b[b1,x,x3]]"));
}

// insertChild() and removeChild() act on one parent's list without the rest of a move. Both must
// turn down an item whose parent link says otherwise, or list and link would disagree.
TEST(TreeProtocol, DirectInsertAndRemoveKeepTheListSound)
{
    Tree tree;
    MessageCapture messages;
    // An item that still has a parent can not be listed by a second one.
    EXPECT_FALSE(tree.b->insertChild(0, tree.a1));
    EXPECT_TRUE(messages.contains(QtCriticalMsg, QStringLiteral("Consistency error, 'test' could not be set as child of b")));
    // a1 belongs to a, so b has nothing to remove; the message gives a1's scope path and b as the
    // parent asked.
    EXPECT_FALSE(tree.b->removeChild(tree.a1));
    EXPECT_TRUE(messages.contains(QtCriticalMsg, QStringLiteral("Consistency error, a.a1 is not child of b")));
    EXPECT_EQ(dump(tree.root), QString::fromUtf8(initialTree));
}

TEST(TreeProtocol, MissingScopeRootIsReportedAndConnectingGoesOn)
{
    // Declared before top so that it is destroyed after it: top's destructor still adds a note.
    QStringList journal;
    TestListItem top(QStringLiteral("top"), QStringLiteral("test"), true, &journal);
    auto* child = new TestListItem(QStringLiteral("c"), QStringLiteral("test"), true, &journal);
    MessageCapture messages;
    EXPECT_TRUE(child->setTreeItemParent(&top, 0));
    EXPECT_TRUE(messages.contains(QtCriticalMsg,
                                  QStringLiteral("Scope root not found for top.c, can not configure the item")));
    EXPECT_TRUE(child->isTreeItemConnected());
    // There is no "configure c", as that step needs the scope root. Connecting and the insertion
    // notice follow all the same.
    EXPECT_EQ(journal, QStringList({"connect c", "inserted c at 0"}));
    EXPECT_TRUE(child->setTreeItemParent(nullptr, 0));
    EXPECT_TRUE(messages.contains(QtCriticalMsg,
                                  QStringLiteral("Scope root not found for top.c, can not un-configure the item")));
    // Now without a parent, so top's destructor will not delete it.
    delete child;
}

TEST(TreeProtocol, DeleteChildsGoesLastFirst)
{
    auto tree = std::make_unique<Tree>();
    tree->journal.clear();
    tree->a->deleteTreeItemChilds();
    // Going from index 2 down to 0 leaves the positions of the remaining children unchanged. One
    // child is completely gone, down to its "deleted" note, before the next is touched.
    EXPECT_EQ(tree->journal, QStringList({"removing x at 2", "disconnect x", "unconfigure x", "deleted x",
                                          "removing a2 at 1", "disconnect a2", "unconfigure a2", "deleted a2",
                                          "removing a1 at 0", "disconnect a1", "unconfigure a1", "deleted a1"}));
    // Deletes the item as well as unlisting it, so the b1 pointer must not be used after this.
    tree->b->deleteTreeItemChild(tree->b1);
    EXPECT_EQ(dump(tree->root), QStringLiteral("root![a,b[x]]"));
}

TEST(TreeLookup, ShortIdsAndObjectTypes)
{
    Tree tree;
    // An empty id is a valid step in a path: "a." means the child of a with no id, and "a..d" goes
    // through it to d.
    tree.a2->setId(QString());
    auto* deep = tree.add(tree.a2, QStringLiteral("d"));

    struct Case
    {
        const char* shortId;
        AbstractTreeItem* expected;
    };
    // Short ids start below the item that is asked, so root's own id is not part of them. The
    // wholly empty text finds nothing, although an empty last step does. "a.a1.q" fails because a1
    // has no children.
    const Case cases[] = {
        {"a", tree.a},       {"a.a1", tree.a1}, {"b.x", tree.x2}, {"a..d", deep}, {"a.", tree.a2},
        {"a.zz", nullptr},   {"zz", nullptr},   {"", nullptr},    {"a.a1.q", nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tree.root->findTreeItemByShortId(QString::fromUtf8(c.shortId)), c.expected) << c.shortId;

    QList<AbstractTreeItem*> found;
    tree.root->findTreeItemByObjectType(QStringLiteral("test"), found);
    // Parents come before their children and siblings in index order. root is missing because its
    // type is "root".
    EXPECT_EQ(found, (QList<AbstractTreeItem*>{tree.a, tree.a1, tree.a2, deep, tree.x, tree.b, tree.b1, tree.x2}));
}

TEST(TreeLookup, SiblingTableFollowsRenames)
{
    Tree tree;
    TestListItem* a = tree.a;
    // Announced rename: found under the new id only.
    tree.a1->setId(QStringLiteral("renamed"));
    EXPECT_EQ(a->findTreeItemChildByUniqueId(QStringLiteral("renamed")), tree.a1);
    EXPECT_EQ(a->findTreeItemChildByUniqueId(QStringLiteral("a1")), nullptr);

    // Unannounced rename: the stale entry is never trusted, and a path
    // finds the item under its new id at once, as a scan of the children
    // would.
    tree.a2->values.insert(QStringLiteral("id"), QStringLiteral("quiet"));
    // Asked before any other look-up of "quiet", so the path search itself has to cope with the
    // rename it was not told about.
    EXPECT_EQ(tree.root->findTreeItemByShortId(QStringLiteral("a.quiet")), tree.a2);
    EXPECT_EQ(a->findTreeItemChildByUniqueId(QStringLiteral("a2")), nullptr);
    EXPECT_EQ(a->findTreeItemChildByUniqueId(QStringLiteral("quiet")), tree.a2);

    // Two siblings with the same id: the first in index order wins, as a
    // scan would find it.
    tree.x->setId(QStringLiteral("quiet"));
    // Renaming does not check for duplicates, so a now lists a2 at index 1 and x at index 2 under
    // the same id.
    EXPECT_EQ(a->findTreeItemChildByUniqueId(QStringLiteral("quiet")), tree.a2);
    ASSERT_TRUE(tree.a2->setTreeItemParent(nullptr, 0));
    // With a2 gone, the entry has to pass on to x instead of vanishing.
    EXPECT_EQ(a->findTreeItemChildByUniqueId(QStringLiteral("quiet")), tree.x);
    // x holds the id now, so a2 can not return. It has no parent and is deleted by hand.
    ASSERT_FALSE(tree.a2->setTreeItemParent(a, 0));
    delete tree.a2;

    // A rename followed by the data-changed notification every item raises
    // for a new value is filed under the new id.
    tree.b1->values.insert(QStringLiteral("id"), QStringLiteral("loud"));
    // The value went into the map silently; this general notification has to be enough for the new
    // id to be filed.
    tree.b1->raiseDataChanged();
    EXPECT_EQ(tree.b->findTreeItemChildByUniqueId(QStringLiteral("loud")), tree.b1);
    TestListItem twin(QStringLiteral("loud"));
    MessageCapture messages;
    // The duplicate check must see the new id too. As the move is refused, twin gets no parent and
    // can live on the stack.
    EXPECT_FALSE(twin.setTreeItemParent(tree.b, 0));
}

TEST(TreeRules, TemplatesAndNewChildren)
{
    TestListItem parent(QStringLiteral("p"));
    TestListItem sig(QStringLiteral("t1"), QStringLiteral("signal"));
    TestListItem sig2(QStringLiteral("t2"), QStringLiteral("signal"));
    TestListItem port(QStringLiteral("t3"), QStringLiteral("port"));
    TestListItem shy(QStringLiteral("t4"), QStringLiteral("shy"));
    shy.refuseParents = true;
    TestListItem group(QStringLiteral("t5"), QStringLiteral("group"));

    parent.setAcceptedChildTypes({QStringLiteral("signal"), QStringLiteral("shy"), QStringLiteral("group")});
    parent.registerChilds({&sig, &sig2, &port, &shy, &group});
    // Two of the five remain. sig2 repeats the type of sig, port's type is not among the accepted
    // ones and shy refuses parents. That sig2 is dropped only as a repeated template shows below,
    // where it is accepted as a child.
    EXPECT_EQ(parent.getChildTemplates(), (QList<AbstractTreeItem*>{&sig, &group}));
    EXPECT_TRUE(parent.acceptTreeItemChild(QStringLiteral("signal")));
    // Types are compared with their case.
    EXPECT_FALSE(parent.acceptTreeItemChild(QStringLiteral("Signal")));
    EXPECT_FALSE(parent.acceptTreeItemChild(static_cast<AbstractTreeItem*>(nullptr)));
    EXPECT_TRUE(parent.acceptTreeItemChild(&sig2));

    // Takes no children, so it offers no templates even though one was registered.
    TestListItem closed(QStringLiteral("c"), QStringLiteral("test"), false);
    closed.registerChilds({&sig});
    EXPECT_TRUE(closed.getChildTemplates().isEmpty());
    EXPECT_FALSE(closed.isNewChildAccepted(&sig));

    Tree tree;
    // The id is already used below a but free below b, so the same item is accepted by one and not
    // by the other. Nothing is moved by asking.
    TestListItem fresh(QStringLiteral("a1"));
    EXPECT_FALSE(tree.a->isNewChildAccepted(&fresh));
    EXPECT_TRUE(tree.b->isNewChildAccepted(&fresh));
    tree.b->childEnabled = false;
    EXPECT_FALSE(tree.b->isNewChildAccepted(&fresh));
}

TEST(TreePaths, ScopeRootsCutTheScopePath)
{
    Tree tree;
    // Starts a second scope inside the first. Paths of items below b now begin after b, while b's
    // own scope path is still measured from root; the full path ignores scopes.
    tree.b->setTreeItemScopeRoot(true);
    EXPECT_EQ(tree.b->getTreeItemScopePath(), QStringLiteral("b"));
    EXPECT_EQ(tree.b1->getTreeItemScopePath(), QStringLiteral("b1"));
    EXPECT_EQ(tree.b1->getTreeItemShortInfoPath(), QStringLiteral("b1"));
    EXPECT_EQ(tree.b1->getTreeItemFullInfoPath(), QStringLiteral("root.b.b1"));
    // With false the search starts at the item itself, so b is its own scope root. With true it
    // starts above the item: b gives root, and root gives null.
    EXPECT_EQ(tree.b1->getTreeItemScopeRoot(false), tree.b);
    EXPECT_EQ(tree.b->getTreeItemScopeRoot(false), tree.b);
    EXPECT_EQ(tree.b->getTreeItemScopeRoot(true), tree.root);
    EXPECT_EQ(tree.root->getTreeItemScopeRoot(true), nullptr);
}

// --- Properties of an item --------------------------------------------------------

TEST(TreeItemProperties, OrderAndNameLookUp)
{
    TestListItem item(QStringLiteral("i"));
    auto* id = item.kavrioProperty(QStringLiteral("id"));
    auto make = [](const char* name) {
        return new KavrioProperty(QString::fromUtf8(name), KavrioProperty::InputType_lineEdit, true, QString(),
                                  false, false);
    };
    auto* last = item.appendProperty(make("last"));
    auto* first = item.prependProperty(make("first"));
    auto* before = item.insertPropertyBefore(last, make("before"));
    auto* after = item.insertPropertyAfter(id, make("after"));
    KavrioProperty stranger(QStringLiteral("s"), KavrioProperty::InputType_lineEdit, true, QString(), false, false);
    // stranger is not in the item's list, so there is no place after it; the new property goes to
    // the front.
    auto* orphan = item.insertPropertyAfter(&stranger, make("orphan"));
    EXPECT_EQ(item.getKavrioProperties(), (QList<KavrioProperty*>{orphan, first, id, after, before, last}));

    // Counted from 0 in the list above: orphan, first, id, after, before.
    EXPECT_EQ(item.kavrioPropertyIndex(QStringLiteral("before")), 4);
    EXPECT_EQ(item.kavrioPropertyIndex(QStringLiteral("none")), -1);
    EXPECT_EQ(item.kavrioProperty(QStringLiteral("none")), nullptr);
    // A disabled property answers like one the item does not have.
    item.setKavrioPropertyEnable(QStringLiteral("last"), false);
    EXPECT_FALSE(item.hasKavrioProperty(QStringLiteral("last")));
    EXPECT_FALSE(item.isKavrioPropertyEnabled(QStringLiteral("last")));
    EXPECT_TRUE(item.hasKavrioProperty(QStringLiteral("first")));
    EXPECT_FALSE(item.hasKavrioProperty(QStringLiteral("none")));
}

// An item with an enumeration and a disabled property, as signals have.
struct EnumListItem : TestListItem
{
    explicit EnumListItem(QString id)
        : TestListItem(std::move(id))
    {
        appendProperty(new KavrioProperty(QStringLiteral("enum"), KavrioProperty::InputType_checkBox, true,
                                          QStringLiteral("false"), false, false));
        appendProperty(new KavrioProperty(QStringLiteral("hidden"), KavrioProperty::InputType_lineEdit, false,
                                          QString(), false, false));
    }
    // Without this override a copy would be a plain TestListItem, with no "enum" property, and the
    // static_cast in the clone test would not be valid.
    AbstractTreeItem* createInstance() override { return new EnumListItem(QString()); }
};

TEST(TreeItemProperties, CloneCopiesEnabledValuesEnumerationAndTemplates)
{
    EnumListItem source(QStringLiteral("src"));
    source.values.insert(QStringLiteral("enum"), true);
    source.values.insert(QStringLiteral("hidden"), QStringLiteral("secret"));
    source.getEnum().add(1, QStringLiteral("On"), QStringLiteral("t"), QStringLiteral("m"));
    source.setEnumColumnMask(23);
    TestListItem childTemplate(QStringLiteral("tpl"));
    source.registerChilds({&childTemplate});
    auto* child = new TestListItem(QStringLiteral("kid"));
    source.setTreeItemScopeRoot(true);
    ASSERT_TRUE(child->setTreeItemParent(&source, 0));

    // The copy has no parent, so the caller has to delete it.
    std::unique_ptr<AbstractTreeItem> copy(source.clone());
    auto* clone = static_cast<EnumListItem*>(copy.get());
    EXPECT_EQ(clone->getTreeItemUniqueId(), QStringLiteral("src"));
    EXPECT_EQ(clone->getKavrioProperty(QStringLiteral("enum")), QVariant(true));
    // The property is disabled, so its value is left out of the copy.
    EXPECT_FALSE(clone->values.contains(QStringLiteral("hidden")));
    EXPECT_EQ(clone->getEnum().toString(), QStringLiteral("1 => On"));
    EXPECT_EQ(clone->getEnumColumnMask(), 23);
    // The list of templates is copied, not the templates: both items point to the same
    // childTemplate.
    EXPECT_EQ(clone->getChildTemplates(), QList<AbstractTreeItem*>{&childTemplate});
    // Children and the scope root flag belong to a place in a tree and stay with the source.
    EXPECT_EQ(clone->getTreeItemChildCount(), 0);
    EXPECT_FALSE(clone->isTreeItemScopeRoot());
}

// --- State text and documentation ---------------------------------------------------

struct StateCase
{
    // The first two flags are set on the item, the last on its child, where it has no effect
    // unless hasChild is true.
    bool managed, childsManaged, hasChild, childDeletable;
    const char* state;
};

class StateText : public ::testing::TestWithParam<StateCase>
{
};

TEST_P(StateText, FollowsTheDeletionRules)
{
    const StateCase& c = GetParam();
    TestListItem item(QStringLiteral("i"));
    // Gives the child a scope root to be configured by when it joins.
    item.setTreeItemScopeRoot(true);
    item.setManaged(c.managed);
    item.setChildsManaged(c.childsManaged);
    if (c.hasChild) {
        auto* child = new TestListItem(QStringLiteral("c"));
        child->deletable = c.childDeletable;
        ASSERT_TRUE(child->setTreeItemParent(&item, 0));
    }
    EXPECT_EQ(item.getState(), QString::fromUtf8(c.state));
}

// String literals side by side are joined by the compiler, so the macros spell out an expected
// text in the order in which getState() writes it.
#define DEL "<h3>Item deletion</h3>"
#define MANAGED "The item is managed by Kavrio and can not be deleted manually.<br/>"
#define IN_USE "Some of the child items are in use and can not be deleted.<br/>"
#define CHILD_DEL "The child items are managed by Kavrio and can not be deleted manually.<br/>"
#define CREATE "<h3>Child item creation</h3>The child items are managed by Kavrio and can not be created manually.<br/>"

// The deletion heading appears once, and only with a sentence to follow it. CHILD_DEL needs
// managed children and an existing child: {false, true, false, true} gives CREATE alone, and with
// a child it gives DEL CHILD_DEL CREATE. An item with deletable, unmanaged children has no text.
INSTANTIATE_TEST_SUITE_P(
    Flags, StateText,
    ::testing::Values(StateCase{false, false, false, true, ""}, StateCase{false, false, true, true, ""},
                      StateCase{false, true, false, true, CREATE},
                      StateCase{false, false, true, false, DEL IN_USE},
                      StateCase{true, false, false, true, DEL MANAGED},
                      StateCase{true, false, true, true, DEL MANAGED},
                      StateCase{true, true, true, true, DEL MANAGED CHILD_DEL CREATE},
                      StateCase{false, true, true, true, DEL CHILD_DEL CREATE},
                      StateCase{true, true, false, true, DEL MANAGED CREATE}));

// A representative item: a port-like section whose children the system makes,
// with properties of several versions and validators.
struct PortItem : TestListItem
{
    PortItem()
        : TestListItem(QStringLiteral("port"))
    {
        setManaged(true);
        setChildsManaged(true);
        kavrioProperty(QStringLiteral("id"))->setDoc(QStringLiteral("Unique id of the port."));
        auto* baud = appendProperty(new KavrioProperty(QStringLiteral("baud"), KavrioProperty::InputType_lineEdit,
                                                       true, QStringLiteral("115200"), false, true));
        baud->setDoc(QStringLiteral("Baud rate."));
        baud->setValidator(new QIntValidator(300, 921600));
        auto* old = appendProperty(new KavrioProperty(QStringLiteral("legacy"), KavrioProperty::InputType_lineEdit,
                                                      true, QString(), false, false));
        // The upper end lies below 2.38.0 and above 2.0.0, the two versions the documentation is
        // asked for, so the property is hidden in one and shown in the other.
        old->setSupportedVersion(Version(1, 0, 0), Version(2, 10, 0));
        old->setDoc(QStringLiteral("Gone since 2.11."));
        auto* off = appendProperty(new KavrioProperty(QStringLiteral("off"), KavrioProperty::InputType_lineEdit,
                                                      false, QString(), false, false));
        off->setDoc(QStringLiteral("Disabled."));
        auto* host = appendProperty(new KavrioProperty(QStringLiteral("host"), KavrioProperty::InputType_lineEdit,
                                                       true, QStringLiteral("localhost"), false, false));
        host->setDoc(QStringLiteral("Peer address."));
        host->setValidator(new KavrioProperty_RegexValidator(KavrioProperty_RegexValidator::Pattern_tag));
        auto* child = new TestListItem(QStringLiteral("rx"));
        setTreeItemScopeRoot(true);
        // Succeeds although the children are managed: the flag does not stop code from adding one.
        // The state text expected below needs this child for its CHILD_DEL part.
        child->setTreeItemParent(this, 0);
    }
    QString getChildPropertyDoc(const Version&) override { return QStringLiteral("<p>child kinds</p>"); }
};

TEST(TreeItemDoc, StateAndPropertyDocOfARepresentativeItem)
{
    PortItem port;
    EXPECT_EQ(port.getState(), QStringLiteral(DEL MANAGED CHILD_DEL CREATE));
    // Colours alternate over the rows that are shown. legacy and off are skipped without using one
    // up, so host, the third row, has the colour of id again. The "Format" sentence comes from the
    // validator, as with min=300 and max=921600 for baud.
    EXPECT_EQ(port.getPropertyDoc(Version(2, 38, 0), QStringLiteral("Port")),
              QStringLiteral("<p>Port:<table>"
                             "<tr style='background-color:#EEEEEE'><td><b>id</b></td><td>Unique id of the port.</td></tr>"
                             "<tr style='background-color:white'><td><b>baud</b></td><td>Baud rate."
                             "<p>Format: integer, min=300, max=921600.</p></td></tr>"
                             "<tr style='background-color:#EEEEEE'><td><b>host</b></td><td>Peer address."
                             "<p>Format: String, regular expression=^([a-zA-Z0-9_-]+)|$</p></td></tr>"
                             "</table></p><br/><p>child kinds</p>"));
    // For an older file the versioned property shows; without a title there
    // is no caption.
    const QString old = port.getPropertyDoc(Version(2, 0, 0), QString());
    EXPECT_TRUE(old.startsWith(QStringLiteral("<p><table><tr style='background-color:#EEEEEE'><td><b>id</b>")));
    // legacy now takes the third row, after id and baud, and with it the first colour.
    EXPECT_TRUE(old.contains(QStringLiteral("<tr style='background-color:#EEEEEE'><td><b>legacy</b></td>")));
}

TEST(TreeItemDoc, BriefDocAndFiles)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct DocItem : TestListItem
    {
        QString folder;
        DocItem(QString folder)
            : TestListItem(QStringLiteral("d"))
            , folder(std::move(folder))
        {
        }
        QString getDocPath() const override { return folder; }
    } item(dir.path());
    EXPECT_EQ(item.getDocBriefPath(), dir.path() + QStringLiteral("/help/brief.html"));
    EXPECT_EQ(item.getIconPath(), dir.path() + QStringLiteral("/images/toolIcon.png"));
    EXPECT_TRUE(item.getIcon().isNull());

    MessageCapture messages;
    // A missing file is normal: the text is empty and nothing is reported.
    EXPECT_EQ(item.getBriefDoc(Version(2, 38, 0)), QString());
    EXPECT_TRUE(messages.texts().isEmpty());

    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("help")));
    QFile file(item.getDocBriefPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The literal is split before the "e" because a hex escape takes in every hex digit that
    // follows, and would read \x9fe. The zero byte in the middle tests where the text ends.
    static const char content[] = "<b>Gr\xc3\xbc\xc3\x9f" "e</b>\0tail";
    // sizeof keeps the bytes after the embedded zero, where strlen would stop; the 1 taken off is
    // the terminator added by the compiler.
    file.write(content, sizeof(content) - 1);
    file.close();
    // Decoded as UTF-8 and cut at the zero byte, so "tail" is missing.
    EXPECT_EQ(item.getBriefDoc(Version(2, 38, 0)), QString::fromUtf8("<b>Grüße</b>"));

    // Root can read a file whatever its permissions say, so the failure can not be produced there.
    if (geteuid() != 0) {
        file.setPermissions(QFileDevice::Permissions());
        // The file exists but can not be opened. Unlike a missing file, this is reported as
        // critical.
        EXPECT_EQ(item.getBriefDoc(Version(2, 38, 0)), QString());
        EXPECT_TRUE(messages.contains(QtCriticalMsg,
                                      QStringLiteral("AbstractTreeItem::getBriefDoc: Can't find file ") +
                                          item.getDocBriefPath()));
    }
}

TEST(TreeItemUtilities, SaveExternalAndEndOfLine)
{
    QTemporaryDir from, to;
    ASSERT_TRUE(QDir(from.path()).mkpath(QStringLiteral("img")));
    QFile source(from.path() + QStringLiteral("/img/a.png"));
    ASSERT_TRUE(source.open(QIODevice::WriteOnly));
    source.write("new");
    source.close();
    // Already present in the target folder with other content than the source file of that name,
    // so an overwrite would show.
    QFile existing(to.path() + QStringLiteral("/b.png"));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("old");
    existing.close();
    QFile other(from.path() + QStringLiteral("/b.png"));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("new");
    other.close();

    // The relative path is kept below the target, so the img folder has to be created there first.
    AbstractTreeItem::saveExternal(QStringLiteral("img/a.png"), from.path(), to.path());
    AbstractTreeItem::saveExternal(QStringLiteral("b.png"), from.path(), to.path());
    AbstractTreeItem::saveExternal(source.fileName(), from.path(), to.path());
    QFile copied(to.path() + QStringLiteral("/img/a.png"));
    ASSERT_TRUE(copied.open(QIODevice::ReadOnly));
    EXPECT_EQ(copied.readAll(), QByteArray("new"));
    ASSERT_TRUE(existing.open(QIODevice::ReadOnly));
    EXPECT_EQ(existing.readAll(), QByteArray("old")) << "an existing target is kept";
    // Without a folder to copy from nothing is looked up from "/".
    AbstractTreeItem::saveExternal(QStringLiteral("etc/hostname"), QString(), to.path());
    EXPECT_FALSE(QFile::exists(to.path() + QStringLiteral("/etc/hostname")));

    // The eight bytes hold backslashes followed by letters. The call turns them in place into the
    // five bytes of real line ends, and the reverse call restores them.
    QByteArray bytes("a\\r\\nb\\n");
    AbstractTreeItem::replaceEndOfLineChar(bytes);
    EXPECT_EQ(bytes, QByteArray("a\r\nb\n"));
    AbstractTreeItem::replaceRevertEndOfLineChar(bytes);
    EXPECT_EQ(bytes, QByteArray("a\\r\\nb\\n"));
}

TEST(TreeItemUtilities, AttributeIfExists)
{
    QDomDocument doc;
    ASSERT_TRUE(doc.setContent(QStringLiteral("<e a='1' n='NOT_DEFINED' empty=''/>")));
    const QDomElement e = doc.documentElement();
    bool missing = false;
    EXPECT_EQ(AbstractTreeItem::getAttributeIfExists(e, "a", true, &missing, "d"), QStringLiteral("1"));
    // An attribute that is present but empty counts as found, so the default "d" is not used.
    EXPECT_EQ(AbstractTreeItem::getAttributeIfExists(e, "empty", true, &missing, "d"), QString());
    EXPECT_FALSE(missing);
    // The third argument decides whether absence is worth reporting: with false the default is
    // returned and the flag stays as it was.
    EXPECT_EQ(AbstractTreeItem::getAttributeIfExists(e, "zz", false, &missing, "d"), QStringLiteral("d"));
    EXPECT_FALSE(missing);
    // The value NOT_DEFINED is treated as if the attribute were absent.
    EXPECT_EQ(AbstractTreeItem::getAttributeIfExists(e, "n", true, &missing, "d"), QStringLiteral("d"));
    EXPECT_TRUE(missing);
    // The flag pointer may be null, even when there is an absence to report.
    EXPECT_EQ(AbstractTreeItem::getAttributeIfExists(e, "zz", true, nullptr, "d"), QStringLiteral("d"));
}

// --- Property editor block ------------------------------------------------------------

void flushDeferredDeletes()
{
    // deleteLater() waits for an event loop, and none runs in these tests. This delivers the
    // pending deletions, for any receiver, so that a QPointer can then show whether the widget is
    // gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(PropertyEditor, CreateRefreshCloseFollowTheOwner)
{
    PortItem port;
    AbstractTreeItem_PropertyEditor* editor = port.getPropertyEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->getOwner(), &port);
    EXPECT_FALSE(editor->isOpen());
    editor->refresh(); // closed: nothing happens
    editor->close();

    // Becomes null when the widget is destroyed, which is how the end of the test sees the
    // deletion.
    QPointer<QWidget> widget = editor->createWidget();
    ASSERT_TRUE(widget);
    // id, baud and host: "legacy" ends before 2.38, "off" is disabled.
    ASSERT_EQ(editor->getRows().size(), 3);
    EXPECT_EQ(editor->getRows().at(1)->getProperty()->getName(), QStringLiteral("baud"));
    auto* baudEdit = qobject_cast<QLineEdit*>(editor->getRows().at(1)->getEditor());
    ASSERT_NE(baudEdit, nullptr);
    EXPECT_EQ(baudEdit->toolTip(), port.kavrioProperty(QStringLiteral("baud"))->getDoc());
    ASSERT_NE(editor->getStateView(), nullptr);
    EXPECT_TRUE(editor->getStateView()->toPlainText().contains(QStringLiteral("Item deletion")));

    port.values.insert(QStringLiteral("baud"), 9600);
    port.setManaged(false);
    // Both changes above were silent, so the open editor still shows the old state; baud had no
    // stored value, which gives an empty text. raiseDataChanged() then refreshes the row and the
    // state view together.
    EXPECT_EQ(baudEdit->text(), QString());
    port.raiseDataChanged();
    EXPECT_EQ(baudEdit->text(), QStringLiteral("9600"));
    EXPECT_FALSE(editor->getStateView()->toPlainText().contains(QStringLiteral("The item is managed")));

    // An edited text goes back to the owner.
    baudEdit->setText(QStringLiteral("19200"));
    // setText() does not emit this signal, as typing and leaving the field would, so the test
    // emits it.
    emit baudEdit->editingFinished();
    EXPECT_EQ(port.getKavrioProperty(QStringLiteral("baud")).toString(), QStringLiteral("19200"));

    // The editor drops its rows and state view at once, but the widget itself lives until the
    // deferred delete is delivered.
    editor->close();
    EXPECT_FALSE(editor->isOpen());
    EXPECT_TRUE(editor->getRows().isEmpty());
    EXPECT_EQ(editor->getStateView(), nullptr);
    flushDeferredDeletes();
    EXPECT_TRUE(widget.isNull());
}

TEST(PropertyEditor, ItemDestroyedWithOpenEditorOrTakenWidget)
{
    QPointer<QWidget> widget;
    {
        // Goes out of scope with its editor open; the widget must not survive its item.
        PortItem port;
        widget = port.getPropertyEditor()->createWidget();
    }
    flushDeferredDeletes();
    EXPECT_TRUE(widget.isNull());

    // A container that took the widget deletes it first; the editor notices.
    PortItem port;
    auto* container = new QWidget;
    // A Qt parent deletes its children, so from here on the container decides when the widget
    // dies.
    port.getPropertyEditor()->createWidget()->setParent(container);
    delete container;
    EXPECT_FALSE(port.getPropertyEditor()->isOpen());
    // Refreshing and closing must do nothing now, rather than reach for the deleted widget.
    port.refreshPropertyEditor();
    port.getPropertyEditor()->close();
}

} // namespace

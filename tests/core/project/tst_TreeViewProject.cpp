// Tree view items of the real widget plug-in in a loaded project: the rows
// and columns they take from the project's browser model, the selection
// pattern (bad and pathological ones included), and value cells edited in
// place, enumerated signals through a combo box.
#include "ScriptProject.h"

#include "AbstractTreeItem.h"
#include "BrowserTreeModelItem.h"
#include "DataItem.h"
#include "Signal_PortIn.h"
#include "Signal_PortOwnerDummy.h"

#include <QAbstractItemModel>
#include <QComboBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>

#include <functional>

namespace {

// A name that makes "(x+x+)+y" backtrack through 2^40 ways.
#define LONG_NAME "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"

const QByteArray treeProject = R"(
  <signals>
    <var name="a" type="uint8" title="Alpha" unit="V" access="read-write" model-update-value-enabled="true"/>
    <var name="ab" type="uint8" access="read-write" model-update-value-enabled="true"/>
    <var name="r" type="group">
      <var name="b0" type="uint8"/>
      <var name="b1" type="uint8"/>
      <var name="b2" type="uint8"/>
    </var>
    <var name="mode" type="uint8" enum="true" access="read-write" model-update-value-enabled="true">
      <option data="0" value="off" title="Off"/>
      <option data="1" value="on" title="On"/>
      <option data="5" value="boost" title="Boost"/>
    </var>
    <var name=")" LONG_NAME R"(" type="uint8"/>
  </signals>
  <layout>
    <tree id="all"/>
    <tree id="chosen" selection="^(a|r.b[0-1])$"/>
  </layout>
  <config/>)";

class TreeViewProject : public ScriptProject
{
public:
    void load()
    {
        ASSERT_TRUE(open(treeProject)) << messages.texts().join('\n').toStdString();
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window, waitLimitMs));
    }

    QTreeView* view(const char* id) const { return widgetOf<QTreeView>(id, "__tree"); }

    // The scope paths of the rows the view's model holds, depth first; the
    // signal root shows as "signals".
    static QStringList rows(const QAbstractItemModel* model, const QModelIndex& parent = QModelIndex())
    {
        QStringList paths;
        for (int row = 0; row < model->rowCount(parent); ++row) {
            const QModelIndex index = model->index(row, 0, parent);
            auto* shown = index.data(BrowserTreeModelItem::ObjectPointerRole).value<AbstractTreeItem*>();
            if (!shown)
                paths << QStringLiteral("<none>");
            else if (dynamic_cast<DataItemPool*>(shown))
                paths << QStringLiteral("signals");
            else
                paths << shown->getTreeItemScopePath();
            paths << rows(model, index);
        }
        return paths;
    }

    // The value cell of the signal in the view.
    QModelIndex valueCell(QTreeView* tree, const char* path) const
    {
        const QAbstractItemModel* model = tree->model();
        std::function<QModelIndex(const QModelIndex&)> find = [&](const QModelIndex& parent) {
            for (int row = 0; row < model->rowCount(parent); ++row) {
                const QModelIndex index = model->index(row, 0, parent);
                if (index.data(BrowserTreeModelItem::ObjectPointerRole).value<AbstractTreeItem*>() == signal(path))
                    return index.siblingAtColumn(2);
                const QModelIndex below = find(index);
                if (below.isValid())
                    return below;
            }
            return QModelIndex();
        };
        return find(QModelIndex());
    }

    // Opens the editor of the signal's value cell in the "all" tree.
    QWidget* edit(const char* path)
    {
        QTreeView* tree = view("all");
        const QModelIndex cell = valueCell(tree, path);
        tree->expandAll();
        tree->scrollTo(cell);
        tree->setCurrentIndex(cell);
        tree->setFocus();
        QTest::keyClick(tree, Qt::Key_F2);
        return tree->indexWidget(cell);
    }

    quint64 value(const char* path) const { return signal(path)->getValue().toULongLong(); }

    // Warnings but the offscreen platform's own.
    QStringList warnings() const
    {
        QStringList lines = messages.texts(QtWarningMsg);
        lines.removeAll(QStringLiteral("This plugin does not support propagateSizeHints()"));
        return lines;
    }
};

struct SelectionCase
{
    const char* name;
    const char* selection;
    QStringList shown;
};

void PrintTo(const SelectionCase& c, std::ostream* out)
{
    *out << c.name;
}

const QStringList everySignal{"signals", "a", "ab", "r", "r.b0", "r.b1", "r.b2", "mode", LONG_NAME};

const SelectionCase selectionCases[] = {
    {"EmptyShowsTheWholeSignalSection", "", everySignal},
    {"AnchoredExampleShowsParentsToo", "^(a|r.b[0-1])$", {"signals", "a", "r", "r.b0", "r.b1"}},
    {"UnanchoredMatchesAnywhere", "b", {"signals", "ab", "r", "r.b0", "r.b1", "r.b2"}},
    {"CaseSensitive", "B1", {"signals"}},
    {"CaseInsensitiveByThePattern", "(?i)B1", {"signals", "r", "r.b1"}},
    {"NoRegexLeavesTheRootRow", "r.(b", {"signals"}},
    // Backtracks without end unless bounded; a bounded match is no match.
    {"BacktrackingIsBounded", "(x+x+)+y", {"signals"}},
};

class TreeViewSelection : public TreeViewProject, public ::testing::WithParamInterface<SelectionCase>
{
};

} // namespace

TEST_P(TreeViewSelection, ShowsTheMatchingSignalsWithTheirParents)
{
    Watchdog watchdog("selection", std::chrono::seconds(20));
    const SelectionCase& c = GetParam();
    load();
    QTreeView* tree = view("all");
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(rows(tree->model()), everySignal);
    item("all")->setKavrioProperty("selection", QString::fromLatin1(c.selection));
    EXPECT_EQ(item("all")->getKavrioProperty("selection").toString(), c.selection);
    EXPECT_EQ(rows(tree->model()), c.shown);
    EXPECT_EQ(warnings(), QStringList());
}

INSTANTIATE_TEST_SUITE_P(Patterns, TreeViewSelection, ::testing::ValuesIn(selectionCases),
                         [](const ::testing::TestParamInfo<SelectionCase>& info) { return info.param.name; });

TEST_F(TreeViewProject, ProjectSelectionAndColumns)
{
    load();
    QTreeView* tree = view("chosen");
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(rows(tree->model()), QStringList({"signals", "a", "r", "r.b0", "r.b1"}));
    QStringList headers;
    for (int column = 0; column < tree->model()->columnCount(); ++column)
        headers << tree->model()->headerData(column, Qt::Horizontal).toString();
    EXPECT_EQ(headers, QStringList({"Path", "Title", "Value", "Unit"}));
    const QModelIndex alpha = valueCell(tree, "a");
    EXPECT_EQ(alpha.siblingAtColumn(1).data().toString(), "Alpha");
    EXPECT_EQ(alpha.siblingAtColumn(3).data().toString(), "V");
}

TEST_F(TreeViewProject, TheSameSelectionDoesNotFilterAgain)
{
    load();
    QAbstractItemModel* filter = view("chosen")->model();
    QSignalSpy refiltered(filter, &QAbstractItemModel::layoutChanged);
    item("chosen")->setKavrioProperty("selection", "^(a|r.b[0-1])$");
    EXPECT_EQ(refiltered.count(), 0);
    item("chosen")->setKavrioProperty("selection", "^a$");
    EXPECT_GT(refiltered.count(), 0);
    EXPECT_EQ(rows(filter), QStringList({"signals", "a"}));
}

TEST_F(TreeViewProject, EnumerationComboWritesTheChosenEntrysValue)
{
    load();
    root()->executeScript("mode = 1");
    auto* combo = qobject_cast<QComboBox*>(edit("mode"));
    ASSERT_NE(combo, nullptr);
    QStringList titles;
    for (int i = 0; i < combo->count(); ++i)
        titles << combo->itemText(i);
    EXPECT_EQ(titles, QStringList({"Off", "On", "Boost"}));
    EXPECT_EQ(combo->currentText(), "On");
    combo->setCurrentIndex(2);
    // Qt's delegate commits from the event loop.
    QTest::keyClick(combo, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(value("mode"), 5u);
    EXPECT_EQ(view("all")->indexWidget(valueCell(view("all"), "mode")), nullptr);
}

// The tree repaints live values once per frame, but the cell being edited
// follows its signal at once, as in any Qt view.
TEST_F(TreeViewProject, OpenEditorFollowsItsSignal)
{
    load();
    root()->executeScript("mode = 0");
    auto* combo = qobject_cast<QComboBox*>(edit("mode"));
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->currentText(), "Off");
    root()->executeScript("mode = 5\na = 3");
    EXPECT_EQ(combo->currentText(), "Boost");
}

// A value that is no entry opens the combo box with nothing chosen; leaving
// it without a choice must not write the empty choice into the signal.
TEST_F(TreeViewProject, NoChoiceWritesNothing)
{
    load();
    root()->executeScript("mode = 7");
    Signal_PortOwnerDummy reader(QStringLiteral("reader"));
    ASSERT_TRUE(reader.connectInput(signal("mode")));
    // What the port holds from before is taken: only new writes are left.
    reader.inPort()->getValue();
    auto* combo = qobject_cast<QComboBox*>(edit("mode"));
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->currentIndex(), -1);
    // Focus leaves the editor for the other tree: Qt's delegate commits.
    view("chosen")->setFocus();
    // The editor closes once the commit is done.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return view("all")->indexWidget(valueCell(view("all"), "mode")) == nullptr; },
                        waitLimitMs));
    EXPECT_EQ(value("mode"), 7u);
    EXPECT_FALSE(reader.inPort()->getValue());
    EXPECT_EQ(warnings(), QStringList());
    reader.disconnectInput(nullptr);
}

TEST_F(TreeViewProject, OtherCellsTakeTypedText)
{
    load();
    auto* line = qobject_cast<QLineEdit*>(edit("a"));
    ASSERT_NE(line, nullptr);
    line->selectAll();
    QTest::keyClicks(line, "0x1F");
    QTest::keyClick(line, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(value("a"), 31u);
}

// The delegate goes with the item before the view and its open editor.
TEST_F(TreeViewProject, ClosingWithAnOpenEditor)
{
    load();
    ASSERT_NE(qobject_cast<QComboBox*>(edit("mode")), nullptr);
    map->close();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(item("all"), nullptr);
}

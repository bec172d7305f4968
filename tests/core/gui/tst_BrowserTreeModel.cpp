// The browser's model of the whole project: rows that follow the tree while
// projects load and items come and go, the cells, flags and drag payload of
// each kind of item, and values typed into a real tree view.
#include "ScriptProject.h"

#include "BrowserTreeModel.h"
#include "BrowserTreeModelItem.h"
#include "ComInterface.h"
#include "ProtocolEngine.h"
#include "Signal_PortIn.h"
#include "Signal_PortOwnerDummy.h"
#include "TestListItem.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QLineEdit>
#include <QMimeData>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QTreeView>

#include <cstring>

namespace {

// Tests the tree model in layers: BrowserModel works on the model owned by the root of an opened
// project, BrowserModelCells adds prepared values and short names, and BrowserValueEntry puts a
// real view on top. The usual path is to open project text, look an item up by name, turn it into
// its row with indexOf and step to the column under test. Columns are addressed by number, so the
// ColumnPlace values must agree with the order in which the model received its columns. One test
// needs no project and builds its own signal pool, model and columns.
const QByteArray smallProject = R"(
  <signals>
    <var name="motor" type="group">
      <var name="speed" type="uint16" unit="rpm" model-update-value-enabled="true" format="hex"/>
    </var>
    <var name="ctrl" type="register" data-size="16">
      <var name="flag" type="bitfield" data-size="1" offset="0"/>
      <var name="mode" type="bitfield" data-size="8" offset="4" enum="true">
        <option data="1" value="run"/>
      </var>
    </var>
    <var name="ro" type="uint8" access="read-only" model-update-value-enabled="true"/>
    <var name="quiet" type="uint8" access="read-write"/>
  </signals>
  <layout><label id="lbl" data-in="motor.speed"/></layout>
  <interface><port plugin="PCom_Loopback::loopbackId"/></interface>
  <protocolEngine><protocol plugin="PProtocol_Test::test"/></protocolEngine>
  <config/>)";

// The standard columns, as the browser box adds them to the project's model.
void addColumns(BrowserTreeModel* model)
{
    using Column = AbstractTreeModelItem::Column;
    // The order is the column number the tests use, so it has to stay that of ColumnPlace. Only
    // the columns of the property kind carry a property name; the others are defined by their kind
    // alone.
    const struct
    {
        const char* header;
        const char* property;
        Column kind;
    } columns[] = {{"Path", "", AbstractTreeModelItem::Column_path},
                   {"Object", "", AbstractTreeModelItem::Column_object},
                   {"Title", "title", AbstractTreeModelItem::Column_property},
                   {"Value", "", AbstractTreeModelItem::Column_value},
                   {"Unit", "unit", AbstractTreeModelItem::Column_property},
                   {"Update", "model-update-value-enabled", AbstractTreeModelItem::Column_property}};
    for (const auto& column : columns)
        model->addColumn(new AbstractTreeModel_Column(QString::fromLatin1(column.header),
                                                      QString::fromLatin1(column.property), column.kind));
}

// Unscoped, so the names pass directly as int columns. A value is the place of the column in the
// model: a column inserted before Unit, for example, moves Unit from 4 to 5 and Update from 5 to
// 6. Loops over a whole row run from Path to Update, so these two have to stay the first and the
// last.
enum ColumnPlace
{
    Path = 0,
    Object = 1,
    Title = 2,
    Value = 3,
    Unit = 4,
    Update = 5
};

// Gets the item through the model's own role, so the answer does not depend on which text the cell
// shows. An invalid index yields an empty QVariant and with it a null pointer.
AbstractTreeItem* itemAt(const QModelIndex& index)
{
    return index.data(BrowserTreeModelItem::ObjectPointerRole).value<AbstractTreeItem*>();
}

// Every row under parent shows the item's child at the same place, all the
// way down, and no row is left over.
void expectRowsEqualTree(const QAbstractItemModel* model, const QModelIndex& parent, AbstractTreeItem* item)
{
    // The count is compared before any row is touched, which makes the loop bound valid for both
    // sides. Two empty trees compare as equal, so a caller that needs rows to exist has to check
    // that itself.
    ASSERT_EQ(model->rowCount(parent), item->getTreeItemChildCount()) << item->getTreeItemFullInfoPath().toStdString();
    for (int row = 0; row < item->getTreeItemChildCount(); ++row) {
        const QModelIndex index = model->index(row, 0, parent);
        AbstractTreeItem* child = item->getTreeItemChildAt(row);
        // Compares pointers, not names: a row that shows another item with the same name fails.
        ASSERT_EQ(itemAt(index), child) << child->getTreeItemFullInfoPath().toStdString();
        // A failed ASSERT leaves only the call it stands in. After a mismatch deeper down, the
        // walk goes on with the next sibling here, so one run can report several differences.
        expectRowsEqualTree(model, index, child);
    }
}

// A tree item need not be a QObject, so this is a cast across to another base that is checked at
// run time. It gives null for an item without a QObject part.
QObject* objectOf(AbstractTreeItem* item)
{
    return dynamic_cast<QObject*>(item);
}

// Shared base for the tests on a project's model. It opens nothing itself: each test or derived
// SetUp opens its project before it asks for an index.
class BrowserModel : public ScriptProject
{
public:
    BrowserTreeModel* model() const { return root()->model; }

    // The item is looked up as a row first and the column chosen afterwards through sibling(). An
    // item without a row gives an invalid index here too, since the sibling of an invalid index is
    // invalid.
    QModelIndex indexOf(AbstractTreeItem* item, int column) const
    {
        const QModelIndex row = model()->findIndex(item, true);
        return row.sibling(row.row(), column);
    }
};

// --- Rows follow the tree ----------------------------------------------------------------

TEST_F(BrowserModel, RowsFollowTheTreeWhileProjectsLoadAndItemsComeAndGo)
{
    ASSERT_NE(model(), nullptr);
    // Attached while no project is open, so the tester watches every insertion and removal from
    // the first load on. In Fatal mode an inconsistent model ends the program at the change that
    // caused it, not at a later comparison.
    QAbstractItemModelTester tester(model(), QAbstractItemModelTester::FailureReportingMode::Fatal);

    ASSERT_TRUE(open(smallProject));
    expectRowsEqualTree(model(), QModelIndex(), root());
    // Fixes the number of top rows, which the comparison above can not do: it would also hold if
    // project and model were both empty.
    EXPECT_EQ(model()->rowCount(), 5);

    // Items imported at the end, in the middle and with a subtree.
    DataItem* motor = signal("motor");
    const Version version(2, 38, 0);
    QDomDocument document;
    // XML allows one root element, so x only wraps the two signals. The first child is torque; the
    // last is gear, which brings ratio along as its subtree.
    ASSERT_TRUE(document.setContent(QStringLiteral(R"(<x><var name="torque" type="sint16"/>)"
                                                   R"(<var name="gear" type="group"><var name="ratio" type="float"/></var></x>)")));
    AbstractTreeItem* torque = motor->importChildFromXmlX(document.documentElement().firstChild(), version, 0);
    AbstractTreeItem* gear = motor->importChildFromXmlX(document.documentElement().lastChild(), version, -1);
    ASSERT_TRUE(torque && gear);
    expectRowsEqualTree(model(), QModelIndex(), root());

    // An item that joins with its subtree already in place (a moved item)
    // brings the rows of its children along.
    ASSERT_TRUE(gear->setTreeItemParent(root()->dataItemPool, 0));
    // Here gear arrives under the pool with ratio already below it, so no separate insertion of
    // ratio can be relied on to create that row.
    expectRowsEqualTree(model(), QModelIndex(), root());

    // A removed item, and everything below it, keeps no connection to the
    // model; put back, it is followed again.
    AbstractTreeItem* ratio = gear->getTreeItemChildAt(0);
    // Removing does not delete: gear and ratio are used again below and are put back under motor.
    ASSERT_TRUE(root()->dataItemPool->removeChild(gear));
    expectRowsEqualTree(model(), QModelIndex(), root());
    // With null for signal and slot, disconnect matches every connection from the item to the
    // model and returns false if there was none. That makes it a probe, but one with an effect: a
    // connection it found would be cut.
    EXPECT_FALSE(QObject::disconnect(objectOf(gear), nullptr, model(), nullptr));
    // The child is probed separately, because connections belong to the single item and releasing
    // gear alone would leave ratio connected.
    EXPECT_FALSE(QObject::disconnect(objectOf(ratio), nullptr, model(), nullptr));
    ASSERT_TRUE(motor->insertChild(1, gear));
    expectRowsEqualTree(model(), QModelIndex(), root());

    // An insertion reported twice makes one row.
    emit motor->afterRowInserted(motor, gear);
    // The row of gear exists since insertChild, so the signal emitted by hand must change nothing.
    // A second row would make the count under motor one too high.
    expectRowsEqualTree(model(), QModelIndex(), root());
    // Unlike removeChild above, this ends the life of gear and of ratio below it; neither pointer
    // may be used from here on.
    motor->deleteTreeItemChild(gear);
    expectRowsEqualTree(model(), QModelIndex(), root());

    // A new project replaces every row.
    ASSERT_TRUE(open(R"(<signals><var name="only" type="uint8"/></signals><layout/><config/>)", "second.Kavrio"));
    expectRowsEqualTree(model(), QModelIndex(), root());
    root()->close();
    EXPECT_EQ(model()->rowCount(), 0);
}

// Works without a project, on a pool and a model local to the test. The first half covers rows
// built from what is already there, the second the two hooks called with an item the model can not
// follow.
TEST(BrowserTreeModel, BuildsRowsForTheRootsChildrenAndRefusesItemsOfAnotherKind)
{
    // The model made over a subtree that already exists shows all of it.
    QDomDocument document;
    ASSERT_TRUE(document.setContent(QStringLiteral(R"(<var name="inner" type="group"><var name="a" type="uint8"/></var>)")));
    // Declared before the model, so it is destroyed after it and the model never outlives the tree
    // it shows.
    DataItemPool pool;
    ASSERT_TRUE(pool.importChildFromXmlX(document.documentElement(), Version(2, 38, 0), -1));

    // Opens the node hooks of the model.
    struct OpenModel : BrowserTreeModel
    {
        using BrowserTreeModel::BrowserTreeModel;
        using BrowserTreeModel::afterRowInserted;
        using BrowserTreeModel::beforeRowRemoved;
    };
    OpenModel model(&pool);
    addColumns(&model);
    expectRowsEqualTree(&model, QModelIndex(), &pool);

    // A tree item that is no QObject cannot announce rows.
    TestListItem plain(QStringLiteral("plain"));
    // Has to exist before the hooks are called, as it is what collects their messages.
    MessageCapture messages;
    EXPECT_EQ(model.afterRowInserted(&plain), nullptr);
    model.beforeRowRemoved(&plain);
    const QString expected = "Browser: Unknown item type '" + plain.getTreeItemFullInfoPath() + "'";
    // One message from each hook, with the same text. Comparing the whole list also rules out any
    // further critical message.
    EXPECT_EQ(messages.texts(QtCriticalMsg), QStringList({expected, expected}));
}

// --- Cells, flags, payload ---------------------------------------------------------------

struct CellCase
{
    const char* item; // a signal path, or "lbl", "port", "core", "signals"
    int column;
    int role;
    // An invalid QVariant stands for a cell that answers nothing under the role.
    QVariant expected;
};

// Opens smallProject and gives motor.speed a title and a value, so that its cells have something
// to show. Tests name their items by short texts, which named() resolves.
class BrowserModelCells : public BrowserModel
{
public:
    void SetUp() override
    {
        BrowserModel::SetUp();
        ASSERT_TRUE(open(smallProject));
        signal("motor.speed")->setKavrioProperty("title", "Speed");
        // Writes 31. With the signal's hex format the value cell then shows 0x1F, while its editor
        // gets the plain 31.
        root()->executeScript("motor.speed = 0x1f");
    }

    // The fixed words are tried first and everything else is taken as a signal path. A signal
    // called lbl, port, core or signals at the top level of the project would therefore be out of
    // reach.
    AbstractTreeItem* named(const char* name) const
    {
        const QString text = QString::fromLatin1(name);
        if (text == "lbl")
            return item("lbl");
        if (text == "port")
            return root()->comInterface->getTreeItemChildAt(0);
        if (text == "core")
            return root()->protocolEngines.value(0)->getTreeItemChildAt(0);
        if (text == "signals")
            return root()->dataItemPool;
        return signal(name);
    }
};

TEST_F(BrowserModelCells, EachCellAnswersByColumnKindAndRole)
{
    const int display = Qt::DisplayRole;
    const int edit = Qt::EditRole;
    const int check = Qt::CheckStateRole;
    const CellCase cases[] = {
        // Signals show their name and type.
        {"motor.speed", Path, display, QString("speed")},
        {"motor.speed", Object, display, QString("uint16")},
        {"motor", Path, display, QString("motor")},
        {"motor", Object, display, QString("group")},
        {"motor.speed", Title, display, QString("Speed")},
        {"motor.speed", Title, edit, QString("Speed")},
        {"motor.speed", Unit, display, QString("rpm")},
        // Live values: formatted for people, unformatted text to edit.
        {"motor.speed", Value, display, QString("0x1F")},
        {"motor.speed", Value, edit, QString("31")},
        {"ro", Value, display, QVariant()}, // never written
        {"quiet", Value, display, QVariant()},
        {"quiet", Value, edit, QVariant()},
        {"motor", Value, edit, QVariant()},
        // The update switch is a check box and nothing else.
        {"motor.speed", Update, check, int(Qt::Checked)},
        {"quiet", Update, check, int(Qt::Unchecked)},
        {"motor", Update, check, int(Qt::Unchecked)},
        {"signals", Update, check, int(Qt::Unchecked)},
        {"motor.speed", Update, display, QVariant()},
        {"lbl", Update, check, QVariant()},
        // Other items show their kind and caption.
        {"signals", Path, display, QString("signals")},
        {"lbl", Path, display, QString("label")},
        {"lbl", Value, display, QVariant()},
        {"motor.speed", Object, Qt::ToolTipRole, QVariant()},
    };
    for (const CellCase& cell : cases) {
        const QModelIndex index = indexOf(named(cell.item), cell.column);
        // Checked first because an invalid index answers an empty QVariant under any role, and the
        // cases that expect nothing would pass without a cell.
        ASSERT_TRUE(index.isValid()) << cell.item;
        EXPECT_EQ(index.data(cell.role), cell.expected) << cell.item << " column " << cell.column << " role " << cell.role;
    }
    // Every cell answers its tree item under the pointer role.
    for (const char* name : {"motor.speed", "motor", "signals", "lbl", "port", "core"})
        for (int column = Path; column <= Update; ++column)
            EXPECT_EQ(itemAt(indexOf(named(name), column)), named(name)) << name << " column " << column;
    // The kind column of the other items is their caption.
    for (const char* name : {"signals", "lbl", "port", "core"})
        EXPECT_EQ(indexOf(named(name), Object).data(), QVariant(named(name)->getCaptionText())) << name;
}

TEST_F(BrowserModelCells, FlagsAllowCheckingDraggingAndEditingWhereTheyMakeSense)
{
    const Qt::ItemFlags base = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    const struct
    {
        const char* item;
        int column;
        Qt::ItemFlags expected;
    } cases[] = {
        {"motor.speed", Path, base | Qt::ItemIsDragEnabled},
        {"motor.speed", Value, base | Qt::ItemIsEditable},
        {"motor.speed", Update, base | Qt::ItemIsUserCheckable},
        {"motor.speed", Title, base},
        {"ctrl.flag", Path, base | Qt::ItemIsDragEnabled},
        {"ctrl.flag", Value, base},        // live update off
        {"ro", Value, base},               // read-only
        {"motor", Path, base},             // a group holds no value
        {"motor", Update, base | Qt::ItemIsUserCheckable},
        {"signals", Update, base | Qt::ItemIsUserCheckable},
        {"lbl", Path, base},
        {"lbl", Update, base},
        {"port", Value, base},
    };
    // The whole set of flags is compared, so a flag too many fails just like a missing one. Value
    // of ro, for example, must stay at base although its live update is on.
    for (const auto& cell : cases)
        EXPECT_EQ(model()->flags(indexOf(named(cell.item), cell.column)), cell.expected)
            << cell.item << " column " << cell.column;
}

TEST_F(BrowserModelCells, DraggedSignalsTravelAsPathSingleBitAndEnumeration)
{
    EXPECT_EQ(model()->mimeTypes(), QStringList("application/kavrio-signal"));
    // The list mixes signals with a label, an invalid index and a port, which must leave no trace
    // in the payload. The signals come from different columns, as the column must not matter. Four
    // records remain, in the order of the list.
    const QModelIndexList indexes{indexOf(named("motor.speed"), Path), indexOf(named("lbl"), Path),
                                  indexOf(named("ctrl.flag"), Value), indexOf(named("ctrl.mode"), Path),
                                  indexOf(named("motor"), Title), QModelIndex(), indexOf(named("port"), Path)};
    // The caller of mimeData owns the result, hence the unique_ptr.
    std::unique_ptr<QMimeData> mime(model()->mimeData(indexes));
    ASSERT_TRUE(mime);
    // QString: byte count, UTF-16 big-endian; then two bools of one byte.
    const QByteArray expected = QByteArray::fromHex("00000016"
                                                    "006d006f0074006f0072002e00730070006500650064"
                                                    "00"
                                                    "00"
                                                    "00000012"
                                                    "006300740072006c002e0066006c00610067"
                                                    "01"
                                                    "00"
                                                    "00000012"
                                                    "006300740072006c002e006d006f00640065"
                                                    "00"
                                                    "01"
                                                    "0000000a"
                                                    "006d006f0074006f0072"
                                                    "00"
                                                    "00");
    // The first record, for example, starts with 0x16 = 22 bytes, the 11 letters of motor.speed at
    // two bytes each. Of the two bools, ctrl.flag sets the first as a single bit and ctrl.mode the
    // second as an enumeration. Hex on both sides keeps a failure readable.
    EXPECT_EQ(mime->data("application/kavrio-signal").toHex(), expected.toHex());

    std::unique_ptr<QMimeData> none(model()->mimeData({indexOf(named("lbl"), Path), indexOf(named("core"), Path)}));
    ASSERT_TRUE(none);
    // Without a signal the result is still an object that has the format, with nothing in it. The
    // format is checked separately because data() is empty for a missing format as well.
    EXPECT_TRUE(none->hasFormat("application/kavrio-signal"));
    EXPECT_TRUE(none->data("application/kavrio-signal").isEmpty());
}

TEST_F(BrowserModelCells, ValuesAnnounceOnlyTheirCellAndPropertiesTheirRow)
{
    // Created after SetUp has written its value, so only the changes made below are counted.
    QSignalSpy changed(model(), &QAbstractItemModel::dataChanged);
    root()->executeScript("motor.speed = 7");
    ASSERT_EQ(changed.size(), 1);
    const QModelIndex cell = indexOf(named("motor.speed"), Value);
    // The first two arguments of dataChanged are the top left and bottom right cell. Both being
    // the value cell means that no other column is announced.
    EXPECT_EQ(changed.at(0).at(0).toModelIndex(), cell);
    EXPECT_EQ(changed.at(0).at(1).toModelIndex(), cell);
    EXPECT_EQ(cell.data(), QVariant(QString("0x7")));

    changed.clear();
    signal("motor.speed")->setKavrioProperty("unit", "1/min");
    // A property may be announced more than once, so only the last signal is examined: it has to
    // span the row from Path to Update.
    ASSERT_FALSE(changed.isEmpty());
    EXPECT_EQ(changed.last().at(0).toModelIndex(), indexOf(named("motor.speed"), Path));
    EXPECT_EQ(changed.last().at(1).toModelIndex(), indexOf(named("motor.speed"), Update));
}

// --- Value entry through a tree view -----------------------------------------------------

const QByteArray entryProject = R"(
  <signals>
    <var name="u8" type="uint8" model-update-value-enabled="true"/>
    <var name="u16" type="uint16" model-update-value-enabled="true"/>
    <var name="u32" type="uint32" model-update-value-enabled="true"/>
    <var name="u64" type="uint64" model-update-value-enabled="true"/>
    <var name="s8" type="sint8" model-update-value-enabled="true"/>
    <var name="s16" type="sint16" model-update-value-enabled="true"/>
    <var name="s32" type="sint32" model-update-value-enabled="true"/>
    <var name="s64" type="sint64" model-update-value-enabled="true"/>
    <var name="f" type="float" model-update-value-enabled="true"/>
    <var name="c" type="char" model-update-value-enabled="true"/>
    <var name="reg" type="register" data-size="8" model-update-value-enabled="true">
      <var name="bits" type="bitfield" data-size="3" offset="0" model-update-value-enabled="true"/>
    </var>
  </signals>
  <config/>)";

struct EntryCase
{
    const char* signal;
    const char* typed;
    bool written;
    // The raw bits at the width of the type, not extended by sign: -128 as sint8 is 0x80 and -5 as
    // sint16 is 0x10000 - 5 = 0xFFFB. Not looked at when written is false.
    quint64 value; // the record's value (scalars)
    // If not empty, the bytes are compared in place of the value.
    QByteArray bytes; // the record's bytes (char)
};

// Gives the bit pattern of the number, not its rounded value: 1.5f becomes 0x3FC00000. The upper
// 32 bits of the result are zero.
quint64 floatBits(float number)
{
    quint32 bits;
    std::memcpy(&bits, &number, sizeof(bits));
    return bits;
}

// Shows the entry project in a real view, so that typed text passes through the view, its delegate
// and its line edit before it reaches the model.
class BrowserValueEntry : public BrowserModel
{
public:
    void SetUp() override
    {
        BrowserModel::SetUp();
        ASSERT_TRUE(open(entryProject));
        view.setModel(model());
        view.resize(900, 500);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view, 30000));
        // Done after the project is open, since only rows that exist can be expanded. It brings up
        // the row of bits below reg.
        view.expandAll();
    }

    // Types the text into the value cell's editor and presses Return.
    void type(DataItem* target, const QString& text)
    {
        const QModelIndex cell = indexOf(target, Value);
        view.scrollTo(cell);
        // F2 edits the current cell, so the target has to be made current first.
        view.setCurrentIndex(cell);
        QTest::keyClick(view.viewport(), Qt::Key_F2);
        // An editor that opens takes the focus, which is how it is found. A cell that can not be
        // edited opens none and the cast gives null.
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_NE(editor, nullptr) << "no line edit for " << target->name.toStdString();
        // The editor starts with the present value; selecting it makes the typed text replace it
        // instead of adding to it.
        editor->selectAll();
        // QTest types ASCII only; other letters go in as an input method
        // would put them.
        bool ascii = true;
        // One letter outside ASCII is enough to insert the whole text at once: in Grüße the ü is
        // 0xFC, above the limit of 0x80.
        for (const QChar letter : text)
            ascii = ascii && letter.unicode() < 0x80;
        if (ascii)
            QTest::keyClicks(editor, text);
        else
            editor->insert(text);
        QTest::keyClick(editor, Qt::Key_Return);
        // The delegate commits and closes its editor through a queued call.
        QApplication::processEvents();
        ASSERT_FALSE(qobject_cast<QLineEdit*>(QApplication::focusWidget()))
            << "the editor of " << target->name.toStdString() << " is still open";
    }

    // A member of the derived fixture, so it is destroyed before the members of the base fixtures.
    QTreeView view;
};

TEST_F(BrowserValueEntry, TypedTextReachesTheSignalsReadersOnlyWhenItIsAValueOfTheType)
{
    // Limits are tried from both sides: 65535 fits u16 and 65536 does not, and the three bits of
    // reg.bits take 7 but not 8. The notation counts too: 0x is accepted and 0X refused, a minus
    // goes with decimal but not with hex, and a float needs the point.
    const EntryCase cases[] = {
        {"u8", "0x1F", true, 31, {}},
        {"u8", "0b101", true, 5, {}},
        {"u8", "255", true, 255, {}},
        {"u8", "300", false, 0, {}},
        {"u8", "abc", false, 0, {}},
        {"u8", "0X1F", false, 0, {}},
        {"u8", "-1", false, 0, {}},
        {"u16", "65535", true, 65535, {}},
        {"u16", "65536", false, 0, {}},
        {"u32", "-5", false, 0, {}},
        {"u32", "4294967295", true, 4294967295u, {}},
        {"u64", "18446744073709551615", true, ~quint64(0), {}},
        {"u64", "18446744073709551616", false, 0, {}},
        {"s8", "-128", true, 0x80, {}},
        {"s8", "128", false, 0, {}},
        {"s16", "-5", true, 0xFFFB, {}},
        {"s16", "-0x5", false, 0, {}},
        {"s32", "0x7fffffff", true, 0x7FFFFFFF, {}},
        {"s64", "-9223372036854775808", true, quint64(1) << 63, {}},
        {"f", "1.5", true, floatBits(1.5f), {}},
        {"f", "1,5", false, 0, {}},
        {"f", "abc", false, 0, {}},
        {"c", "Hallo", true, 0, QByteArray("Hallo")},
        {"c", "Grüße", true, 0, QByteArray("Gr\xc3\xbc\xc3\x9f" "e")},
        {"reg.bits", "7", true, 7, {}},
        {"reg.bits", "8", false, 0, {}},
    };
    for (const EntryCase& entry : cases) {
        DataItem* target = signal(entry.signal);
        ASSERT_NE(target, nullptr) << entry.signal;
        // A new reader for each entry, connected before the typing, so that what it receives can
        // only come from this entry.
        Signal_PortOwnerDummy reader(QStringLiteral("reader"));
        ASSERT_TRUE(reader.connectInput(target));
        // Drops what earlier entries logged; the count of warnings below is meant for this one
        // alone.
        messages.clear();
        type(target, QString::fromUtf8(entry.typed));
        const bool reached = reader.inPort()->getValue();
        EXPECT_EQ(reached, entry.written) << entry.signal << " <- " << entry.typed;
        // The value is compared only if one arrived and was expected. Otherwise the mismatch is
        // already reported above, and the zero in the table means nothing.
        if (reached && entry.written) {
            if (entry.bytes.isEmpty())
                EXPECT_EQ(reader.inPort()->value.value(), entry.value) << entry.signal << " <- " << entry.typed;
            else
                EXPECT_EQ(reader.inPort()->value.bytes(), entry.bytes) << entry.signal;
        }
        if (!entry.written) {
            // Asserted rather than expected, because the next two lines read the first element of
            // the list.
            ASSERT_EQ(messages.texts(QtWarningMsg).size(), 1) << entry.signal << " <- " << entry.typed;
            EXPECT_TRUE(messages.texts(QtWarningMsg).at(0).contains(QString::fromUtf8(entry.typed)));
            EXPECT_TRUE(messages.texts(QtWarningMsg).at(0).contains(QString::fromLatin1(entry.signal)));
        }
        // Ends the connection while reader still exists; it goes out of scope with this pass of
        // the loop.
        reader.disconnectInput(target);
    }
}

TEST_F(BrowserValueEntry, TheUpdateBoxIsSwitchedByAClick)
{
    DataItem* target = signal("u16");
    const QModelIndex box = indexOf(target, Update);
    view.scrollTo(box);
    // Rebuilds the option a delegate would draw the cell with, in order to ask the style where the
    // check box lies. A click elsewhere in the cell would only select it.
    QStyleOptionViewItem option;
    option.initFrom(&view);
    option.rect = view.visualRect(box);
    // The style reserves a place for the indicator only if the item is marked as having one.
    option.features |= QStyleOptionViewItem::HasCheckIndicator;
    const QPoint centre = view.style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, &view).center();

    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, centre);
    // The project text starts u16 with the update on, so the first click switches it off. The
    // value cell stops being editable with it, and the second click brings both back.
    EXPECT_FALSE(target->updateModelValueEnabled);
    EXPECT_EQ(box.data(Qt::CheckStateRole), QVariant(int(Qt::Unchecked)));
    EXPECT_FALSE(model()->flags(indexOf(target, Value)) & Qt::ItemIsEditable);

    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, centre);
    EXPECT_TRUE(target->updateModelValueEnabled);
    EXPECT_TRUE(model()->flags(indexOf(target, Value)) & Qt::ItemIsEditable);
}

} // namespace

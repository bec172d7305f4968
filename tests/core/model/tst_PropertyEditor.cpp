// The property editor of a tree item: the form and its rows on real
// widgets, driven with keys and clicks in a shown, active window, and the
// enumeration row on a real signal.
#include "AbstractTreeItem_PropertyEditor.h"
#include "DataItemUint8.h"
#include "KavrioProperty_Enum.h"
#include "PropertyTestItem.h"
#include "QtPrinters.h"
#include "Signal_PortOut.h"
#include "Signal_PortOwnerDummy.h"
#include "TreeItemWidgetItem.h"
#include "WaitLimits.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QTextEdit>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <ostream>

namespace {

// Complete style sheets of a text field, compared as whole strings: grey when it shows the stored
// value, green while the typed text could be committed, red while it could not.
const QString grey = QStringLiteral("color:#928285;");
const QString green = QStringLiteral("color:green;");
const QString red = QStringLiteral("color:red;");

// "name=type:value" for each value written, in order.
QStringList writesOf(const QList<QPair<QString, QVariant>>& writes)
{
    QStringList texts;
    // The type name is part of the text, so a value of the wrong type fails even if it prints the
    // same: 31 written to "count" must read "count=qulonglong:31".
    for (const auto& write : writes)
        texts << QStringLiteral("%1=%2:%3").arg(write.first, QString::fromLatin1(write.second.typeName()),
                                                 write.second.toString());
    return texts;
}

// Clicks the box where the user does: on its indicator.
void clickCheckBox(QCheckBox* box)
{
    // A layout can stretch the box far beyond its indicator, and a click in the middle of the
    // widget could then miss the part that reacts. The style knows where the indicator is drawn.
    QStyleOptionButton option;
    option.initFrom(box);
    const QRect indicator = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, indicator.center());
}

// Searches the rows of the item's current editor and gives null for a name without a row. Building
// the editor again replaces its rows, so a row must be looked up anew after each createWidget().
TreeItemWidgetItem* rowOf(AbstractTreeItem& item, const QString& name)
{
    for (TreeItemWidgetItem* row : item.getPropertyEditor()->getRows()) {
        if (row->getProperty()->getName() == name)
            return row;
    }
    return nullptr;
}

// Shows an item's editor in an active window, as the property box does, so
// that focus moves and finishes editing as it does for the user.
class EditorWindow
{
public:
    // The order matters: the layout must exist before the editor is added to it, and the window
    // must be active before a test moves the focus, because hasFocus() is false for widgets of an
    // inactive window.
    explicit EditorWindow(AbstractTreeItem& item)
        : item(item)
    {
        // The layout installs itself on the window and is owned by it.
        new QVBoxLayout(&window);
        window.layout()->addWidget(item.getPropertyEditor()->createWidget());
        window.resize(400, 700);
        window.show();
        QApplication::setActiveWindow(&window);
        // An ASSERT returns from its function and cannot be used in a constructor, so a window
        // that never becomes active is recorded as a failure and the test goes on.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window, waitLimitMs));
    }
    ~EditorWindow()
    {
        // Widgets given to deleteLater() go only when their event is delivered. No event loop
        // follows at the end of a test, so the events are sent by hand while the item and the
        // window still exist.
        item.getPropertyEditor()->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Gives the widget the focus as a click or a Tab would.
    static void focus(QWidget* widget)
    {
        widget->setFocus(Qt::TabFocusReason);
        EXPECT_TRUE(widget->hasFocus());
    }

    // Not owned: the item must outlive this object, whose destructor closes the item's editor.
    AbstractTreeItem& item;
    QWidget window;
};

// --- The form -------------------------------------------------------------------------

struct RowCase
{
    const char* name;
    const char* widgetClass;
    // False for a field that has no label and spans both columns of the form.
    bool labelled;
    // Expected enabled state of the field, and of its label if it has one.
    bool writable;
};

TEST(PropertyEditorForm, ShowsARowPerShownPropertyWithItsKindLabelAndToolTip)
{
    PropertyTestItem item;
    AbstractTreeItem_PropertyEditor* editor = item.getPropertyEditor();
    QWidget* widget = editor->createWidget();
    ASSERT_NE(widget, nullptr);
    // The form comes without a parent; whoever shows it puts it into a layout, as EditorWindow
    // does.
    EXPECT_EQ(widget->parent(), nullptr);

    // The item's group and kind come first.
    auto* form = widget->findChild<QFormLayout*>();
    ASSERT_NE(form, nullptr);
    auto* groupLabel = qobject_cast<QLabel*>(form->itemAt(0, QFormLayout::LabelRole)->widget());
    auto* kindLabel = qobject_cast<QLabel*>(form->itemAt(0, QFormLayout::FieldRole)->widget());
    ASSERT_TRUE(groupLabel && kindLabel);
    EXPECT_EQ(groupLabel->text(), "Test:");
    EXPECT_EQ(kindLabel->text(), "propertyTest");

    // "hidden" is disabled and "future" begins with 2.39: neither has a row.
    const RowCase cases[] = {
        {"id", "QLineEdit", true, true},       {"count", "QLineEdit", true, true},
        {"ratio", "QLineEdit", true, true},    {"mode", "QComboBox", true, true},
        {"active", "QCheckBox", true, true},   {"setup", "QPushButton", false, true},
        {"script", "QTextEdit", true, true},   {"data-in", "QWidget", true, true},
        {"fixed", "QLineEdit", true, false},
    };
    const QList<TreeItemWidgetItem*>& rows = editor->getRows();
    // Must stop the test on a mismatch: the loop runs over the rows and would read past the end of
    // the table if there were more of them.
    ASSERT_EQ(rows.size(), int(std::size(cases)));
    for (int i = 0; i < rows.size(); ++i) {
        const RowCase& expected = cases[i];
        SCOPED_TRACE(expected.name);
        TreeItemWidgetItem* row = rows.at(i);
        KavrioProperty* property = row->getProperty();
        EXPECT_EQ(property->getName(), QString::fromLatin1(expected.name));
        QWidget* field = row->getEditor();
        ASSERT_NE(field, nullptr);
        // Compares the exact class, so the plain QWidget that holds the parts of "data-in" is not
        // mistaken for one of the derived field classes.
        EXPECT_STREQ(field->metaObject()->className(), expected.widgetClass);
        EXPECT_EQ(field->isEnabled(), expected.writable);
        int formRow = -1;
        QFormLayout::ItemRole role = QFormLayout::LabelRole;
        form->getWidgetPosition(field, &formRow, &role);
        // Form row 0 holds the group and kind, so the property at index i stands one further down:
        // "id" in row 1, "fixed" in row 9.
        EXPECT_EQ(formRow, i + 1);
        if (expected.labelled) {
            ASSERT_NE(row->getLabel(), nullptr);
            EXPECT_EQ(row->getLabel()->text(), property->getName());
            EXPECT_EQ(row->getLabel()->isEnabled(), expected.writable);
            EXPECT_EQ(row->getLabel()->toolTip(), property->getDoc());
            EXPECT_EQ(form->labelForField(field), row->getLabel());
            EXPECT_EQ(role, QFormLayout::FieldRole);
            // A tool tip would cover the text being written.
            EXPECT_EQ(field->toolTip(), expected.name == QLatin1String("script") ? QString() : property->getDoc());
        } else {
            // Without a label beside it, the button has to carry the property's name as its own
            // text.
            EXPECT_EQ(row->getLabel(), nullptr);
            EXPECT_EQ(role, QFormLayout::SpanningRole);
            EXPECT_EQ(field->toolTip(), property->getDoc());
            EXPECT_EQ(qobject_cast<QPushButton*>(field)->text(), "setup");
        }
    }

    // A signal selection: its text field, "+" and "-".
    TreeItemWidgetItem* selection = rowOf(item, "data-in");
    // The buttons are told apart by position, here and in the tests below: 0 is "+", 1 is "-".
    QList<QPushButton*> buttons = selection->getEditor()->findChildren<QPushButton*>();
    ASSERT_EQ(buttons.size(), 2);
    EXPECT_EQ(buttons.at(0)->text(), "+");
    EXPECT_EQ(buttons.at(1)->text(), "-");
    EXPECT_EQ(selection->getSelectionEdit()->parentWidget(), selection->getEditor());

    // Without a state there is no state view; with one, it shows it.
    EXPECT_EQ(editor->getStateView(), nullptr);
    item.setManaged(true);
    // Builds a second form in place of the first. The widgets and rows fetched above belong to the
    // old one and must not be used from here on.
    editor->createWidget();
    ASSERT_NE(editor->getStateView(), nullptr);
    EXPECT_TRUE(editor->getStateView()->isReadOnly());
    EXPECT_EQ(editor->getStateView()->minimumHeight(), 200);
    EXPECT_TRUE(editor->getStateView()->toPlainText().contains("The item is managed"));
    // Neither building the form nor building it again may write to the item.
    EXPECT_TRUE(item.writes.isEmpty());
    editor->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Values are changed in the item directly and then shown by a refresh. Filling a widget from code
// can emit the same change signals as user input, so the test ends by checking that none of them
// came back as a write.
TEST(PropertyEditorForm, RefreshShowsTheValuesAndNeverWritesBack)
{
    PropertyTestItem item;
    EditorWindow shown(item);
    // The fields show display forms of the stored values: hex for "count", three decimals for
    // "ratio", which holds 0.12345.
    EXPECT_EQ(qobject_cast<QLineEdit*>(rowOf(item, "count")->getEditor())->text(), "0x20");
    EXPECT_EQ(qobject_cast<QLineEdit*>(rowOf(item, "ratio")->getEditor())->text(), "0.123");
    EXPECT_EQ(qobject_cast<QComboBox*>(rowOf(item, "mode")->getEditor())->currentText(), "slow");

    item.values["count"] = QVariant(qulonglong(0xAB));
    item.values["mode"] = QStringLiteral("Fast"); // options match case-sensitively
    item.values["active"] = false;
    item.values["script"] = QStringLiteral("x\ny");
    item.values["data-in"] = QStringLiteral("a.b");
    item.refreshPropertyEditor();

    EXPECT_EQ(qobject_cast<QLineEdit*>(rowOf(item, "count")->getEditor())->text(), "0xAB");
    auto* mode = qobject_cast<QComboBox*>(rowOf(item, "mode")->getEditor());
    // A value that is no option leaves nothing selected. The combo box neither keeps "slow" nor
    // gains a third option.
    EXPECT_EQ(mode->currentIndex(), -1);
    EXPECT_EQ(mode->count(), 2);
    EXPECT_FALSE(qobject_cast<QCheckBox*>(rowOf(item, "active")->getEditor())->isChecked());
    EXPECT_EQ(qobject_cast<QTextEdit*>(rowOf(item, "script")->getEditor())->toPlainText(), "x\ny");
    EXPECT_EQ(rowOf(item, "data-in")->getSelectionEdit()->text(), "a.b");

    item.values["mode"] = QStringLiteral("fast");
    // The mode pointer is still good after this: a refresh fills the existing widgets and does not
    // replace them.
    item.refreshPropertyEditor();
    EXPECT_EQ(mode->currentText(), "fast");
    EXPECT_EQ(writesOf(item.writes), QStringList());
}

// --- Line edits -----------------------------------------------------------------------

struct FinishCase
{
    const char* name;
    const char* typed;
    // Refers to one of the colour constants above, so it must not be bound to a temporary string.
    const QString& colourWhileTyping;
    const char* written; // null: nothing
    const char* shownAfter;
};

// GoogleTest finds this overload by the argument's type and prints the case by name instead of as
// raw bytes.
void PrintTo(const FinishCase& test, std::ostream* out)
{
    *out << test.name;
}

class LineEditFinishing : public ::testing::TestWithParam<FinishCase>
{
};

TEST_P(LineEditFinishing, CommitsOnlyAcceptableChangedText)
{
    const FinishCase& test = GetParam();
    PropertyTestItem item;
    EditorWindow shown(item);
    auto* count = qobject_cast<QLineEdit*>(rowOf(item, "count")->getEditor());
    EditorWindow::focus(count);
    // The first key replaces the selection, so the typed text becomes the whole content.
    count->selectAll();
    QTest::keyClicks(count, QString::fromLatin1(test.typed));
    // Only the colour after the last character counts: "0x1F" passes through "0x", which alone is
    // red, and ends green.
    EXPECT_EQ(count->styleSheet(), test.colourWhileTyping);

    // Leaving the field finishes editing.
    QTest::keyClick(count, Qt::Key_Tab);
    EXPECT_FALSE(count->hasFocus());
    EXPECT_EQ(writesOf(item.writes),
              test.written ? QStringList{QString::fromLatin1(test.written)} : QStringList());
    // A committed text is shown in the display form, so a typed 64 turns into 0x40. A refused one
    // gives way to the stored 0x20.
    EXPECT_EQ(count->text(), QString::fromLatin1(test.shownAfter));
    EXPECT_EQ(count->styleSheet(), grey);
}

// Green alone does not mean a write: "0x20" is acceptable but equals what is stored, so nothing is
// written. The names become part of the test names and may hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Count, LineEditFinishing,
    ::testing::Values(FinishCase{"InvalidCharacter", "0x1G", red, nullptr, "0x20"},
                      // An intermediate text is put back like an invalid one.
                      FinishCase{"Intermediate", "0x", red, nullptr, "0x20"},
                      FinishCase{"ValidHex", "0x1F", green, "count=qulonglong:31", "0x1F"},
                      FinishCase{"Decimal", "64", green, "count=qulonglong:64", "0x40"},
                      FinishCase{"StoredTextAgain", "0x20", green, nullptr, "0x20"}),
    [](const ::testing::TestParamInfo<FinishCase>& info) { return std::string(info.param.name); });

TEST(PropertyEditorLineEdit, TabbingThroughUntouchedRowsChangesNothing)
{
    PropertyTestItem item;
    EditorWindow shown(item);
    auto* ratio = qobject_cast<QLineEdit*>(rowOf(item, "ratio")->getEditor());
    EditorWindow::focus(rowOf(item, "id")->getEditor());
    // id, count, ratio and on to the combo box.
    bool ratioVisited = false;
    // The first Tab leads to "count", the second to "ratio" and the third leaves it for "mode".
    // The flag makes sure that "ratio" was really entered, since a skipped field would pass the
    // later checks without testing anything.
    for (int i = 0; i < 3; ++i) {
        // The key goes to whichever widget has the focus at that moment, as it moves with each
        // press.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ratioVisited = ratioVisited || ratio->hasFocus();
    }
    EXPECT_TRUE(ratioVisited);
    EXPECT_EQ(QApplication::focusWidget(), rowOf(item, "mode")->getEditor());
    // "0.123" read back would store 0.123.
    EXPECT_EQ(writesOf(item.writes), QStringList());
    EXPECT_EQ(item.values.value("ratio"), QVariant(0.12345f));
    EXPECT_EQ(ratio->text(), "0.123");
}

// --- Other row kinds --------------------------------------------------------------------

TEST(PropertyEditorTextEdit, ReturnCommitsChangedTextAndAltReturnAddsALine)
{
    PropertyTestItem item;
    EditorWindow shown(item);
    auto* script = qobject_cast<QTextEdit*>(rowOf(item, "script")->getEditor());
    EditorWindow::focus(script);
    // Moves the cursor behind the "a", so that the text added below comes after it.
    QTest::keyClick(script, Qt::Key_End, Qt::ControlModifier);

    // With unchanged text, Return writes nothing, and it does not add a line either.
    QTest::keyClick(script, Qt::Key_Return);
    EXPECT_EQ(writesOf(item.writes), QStringList());
    EXPECT_EQ(script->toPlainText(), "a");

    QTest::keyClick(script, Qt::Key_Return, Qt::AltModifier);
    QTest::keyClicks(script, "b");
    EXPECT_EQ(script->toPlainText(), "a\nb");
    EXPECT_EQ(writesOf(item.writes), QStringList());

    // Enter on the keypad commits just as Return does.
    QTest::keyClick(script, Qt::Key_Enter);
    EXPECT_EQ(writesOf(item.writes), QStringList{"script=QString:a\nb"});
    // Committed: a second Return has nothing new to write.
    QTest::keyClick(script, Qt::Key_Return);
    EXPECT_EQ(item.writes.size(), 1);
    EXPECT_EQ(script->toPlainText(), "a\nb");
}

TEST(PropertyEditorRows, ComboCheckBoxAndSignalSelectionWriteWhatTheUserDoes)
{
    PropertyTestItem item;
    EditorWindow shown(item);

    auto* mode = qobject_cast<QComboBox*>(rowOf(item, "mode")->getEditor());
    EditorWindow::focus(mode);
    // "slow" is current and "fast" stands above it, so one step up changes the option.
    QTest::keyClick(mode, Qt::Key_Up);
    auto* active = qobject_cast<QCheckBox*>(rowOf(item, "active")->getEditor());
    clickCheckBox(active);
    EXPECT_FALSE(active->isChecked());

    TreeItemWidgetItem* selection = rowOf(item, "data-in");
    QLineEdit* path = selection->getSelectionEdit();
    EditorWindow::focus(path);
    path->selectAll();
    // The space makes the path unacceptable. Return then restores "grp.speed" without a write,
    // which is why this text is missing from the writes listed below.
    QTest::keyClicks(path, "a b");
    EXPECT_EQ(path->styleSheet(), red);
    QTest::keyClick(path, Qt::Key_Return);
    EXPECT_EQ(path->text(), "grp.speed");
    EXPECT_EQ(path->styleSheet(), grey);
    path->selectAll();
    QTest::keyClicks(path, "grp.x");
    EXPECT_EQ(path->styleSheet(), green);
    QTest::keyClick(path, Qt::Key_Return);

    QList<QPair<AbstractTreeItem*, KavrioProperty*>> selectRequests;
    QObject::connect(selection, &TreeItemWidgetItem::sigSelectSignal,
                     [&](AbstractTreeItem* owner, KavrioProperty* property) {
                         selectRequests.append(qMakePair(owner, property));
                     });
    const QList<QPushButton*> buttons = selection->getEditor()->findChildren<QPushButton*>();
    // The "+" button only announces the item and the property through the signal; choosing a path
    // is left to the receiver.
    QTest::mouseClick(buttons.at(0), Qt::LeftButton);
    ASSERT_EQ(selectRequests.size(), 1);
    EXPECT_EQ(selectRequests.at(0).first, &item);
    EXPECT_EQ(selectRequests.at(0).second, selection->getProperty());
    // The "-" button clears the path at once, with no Return needed.
    QTest::mouseClick(buttons.at(1), Qt::LeftButton);
    EXPECT_EQ(path->text(), QString());

    // The combo writes the option's title; the selection's text is not
    // decoded; "-" writes an empty text; "+" writes nothing.
    EXPECT_EQ(writesOf(item.writes), (QStringList{"mode=QString:fast", "active=bool:false",
                                                  "data-in=QString:grp.x", "data-in=QString:"}));
    // The custom-settings button does nothing.
    QTest::mouseClick(rowOf(item, "setup")->getEditor(), Qt::LeftButton);
    EXPECT_EQ(item.writes.size(), 4);
}

// An item that reopens its own editor while it takes a value, as an item
// that is selected again on a change does: the row that wrote goes with the
// old editor.
class ReopeningItem : public PropertyTestItem
{
public:
    // The base class records the write first, then the editor is built anew. When this returns,
    // the calling row finds its own editor already replaced, so it must not touch its widgets any
    // more.
    QVariant setKavrioProperty(QString name, QVariant value) override
    {
        PropertyTestItem::setKavrioProperty(name, value);
        getPropertyEditor()->createWidget();
        return value;
    }
};

TEST(PropertyEditorRows, ARowClosedWhileItWritesTouchesNothingAfterwards)
{
    ReopeningItem item;
    EditorWindow shown(item);
    auto* count = qobject_cast<QLineEdit*>(rowOf(item, "count")->getEditor());
    count->setText("0x1F");
    // Emitting the signal by hand commits the text. The write replaces the editor, so count must
    // not be used after this line.
    emit count->editingFinished();
    // The editor built anew is not placed in the window.
    auto* script = qobject_cast<QTextEdit*>(rowOf(item, "script")->getEditor());
    script->setPlainText("b");
    // setPlainText() leaves the document marked as unmodified, and Return commits only changed
    // text, so the flag is set by hand.
    script->document()->setModified(true);
    QTest::keyClick(script, Qt::Key_Return);
    // Looked up only now, because the script's write has replaced the rows once more.
    TreeItemWidgetItem* selection = rowOf(item, "data-in");
    // click() needs no visible widget, unlike a mouse click at a position in a shown window.
    selection->getEditor()->findChildren<QPushButton*>().at(1)->click();
    EXPECT_EQ(writesOf(item.writes),
              (QStringList{"count=qulonglong:31", "script=QString:b", "data-in=QString:"}));
    // The last form built has no parent widget to delete it, so it is closed here. The destructor
    // of EditorWindow calls close() a second time afterwards.
    item.getPropertyEditor()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// --- Enumeration row on a real signal -------------------------------------------------

// A uint8 signal that counts how often it is told its properties changed.
class CountingUint8 : public DataItemUint8
{
public:
    CountingUint8() { name = QStringLiteral("state"); }
    void onImportPropertyDone() override
    {
        // Counts and then passes the call on, so the signal still reacts as an ordinary one.
        ++imports;
        DataItemUint8::onImportPropertyDone();
    }
    int imports = 0;
};

class EnumerationRow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The enumeration is switched on before the form is built, so each test starts with an
        // enabled row and no entries.
        signal.setKavrioProperty("enum", true);
        shown = std::make_unique<EditorWindow>(signal);
        row = rowOf(signal, "enum");
        // A fatal failure in SetUp() skips the test body, so the tests can use row and its combo
        // box unchecked.
        ASSERT_NE(row, nullptr);
        ASSERT_NE(row->getEnumCombo(), nullptr);
    }
    // Closes the editor while the signal it belongs to is still there.
    void TearDown() override { shown.reset(); }

    // Types into an entry field and presses Return.
    void enter(QLineEdit* edit, const QString& text)
    {
        EditorWindow::focus(edit);
        edit->selectAll();
        // Typing an empty text sends no key and would leave the old content in place; Delete
        // removes the selection instead.
        if (text.isEmpty())
            QTest::keyClick(edit, Qt::Key_Delete);
        else
            QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
    }

    QStringList comboTexts() const
    {
        QStringList texts;
        for (int i = 0; i < row->getEnumCombo()->count(); ++i)
            texts << row->getEnumCombo()->itemText(i);
        return texts;
    }

    // Reads the keys from the signal itself, so that the tests can compare the stored entries with
    // what the combo box lists.
    QList<quint64> keys() const
    {
        QList<quint64> list;
        for (const KavrioProperty_EnumItem* entry : signal.getEnum().getItems())
            list << entry->data;
        return list;
    }

    // Includes the image field, although uint8 signals do not show it: its text and enabled state
    // must follow the others.
    QList<QLineEdit*> entryEdits() const
    {
        return {row->getEnumDataEdit(), row->getEnumValueEdit(), row->getEnumTitleEdit(), row->getEnumImageEdit(),
                row->getEnumMatchEventEdit()};
    }

    // Declared before the window, so it is destroyed after it: members go in reverse order.
    CountingUint8 signal;
    std::unique_ptr<EditorWindow> shown;
    TreeItemWidgetItem* row = nullptr;
};

TEST_F(EnumerationRow, FeatureMaskDecidesTheEntryFields)
{
    // uint8 signals offer data, value, title and match event, no image.
    ASSERT_EQ(signal.getEnumColumnMask(), 0x17);
    auto* group = qobject_cast<QGroupBox*>(row->getEditor());
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(row->getLabel()->text(), "enum");
    auto* form = qobject_cast<QFormLayout*>(group->layout());
    ASSERT_NE(form, nullptr);
    QStringList labels;
    for (int i = 0; i < form->rowCount(); ++i)
        labels << qobject_cast<QLabel*>(form->itemAt(i, QFormLayout::LabelRole)->widget())->text();
    // "data" stands there twice: the first row is the combo box that lists the entries, the second
    // the field that edits the key. The two checks after this one tell them apart.
    EXPECT_EQ(labels, (QStringList{"enum", "data", "data", "value", "title", "matchEvent"}));
    EXPECT_EQ(form->itemAt(1, QFormLayout::FieldRole)->widget(), row->getEnumCombo());
    EXPECT_EQ(form->itemAt(2, QFormLayout::FieldRole)->widget(), row->getEnumDataEdit());
    // The field exists even though its column is not offered; it is just not shown.
    EXPECT_FALSE(row->getEnumImageEdit()->isVisible());
    EXPECT_TRUE(row->getEnumCheckBox()->isChecked());
}

TEST_F(EnumerationRow, TypedKeyAddsListsAndPicksTheEntry)
{
    enter(row->getEnumDataEdit(), "0x10");
    EXPECT_EQ(keys(), QList<quint64>{16});
    // An entry is listed by its key in decimal and in hex, whichever way it was typed.
    EXPECT_EQ(comboTexts(), QStringList{"16 / 0x10"});
    EXPECT_EQ(row->getEnumCombo()->currentIndex(), 0);
    EXPECT_EQ(row->getEnumDataEdit()->text(), "0x10");
    // At least one notice is required; the exact number for an added entry is left open.
    EXPECT_GE(signal.imports, 1);

    // Value and title go to the picked entry, which is the new 16.
    enter(row->getEnumValueEdit(), "Idle");
    enter(row->getEnumTitleEdit(), "Waiting");
    enter(row->getEnumDataEdit(), "10");
    // A new key adds an entry even while another is picked; it does not rename that one. The list
    // keeps the order of adding, so 16 stays before 10, and the new entry is picked with empty
    // fields.
    EXPECT_EQ(comboTexts(), (QStringList{"16 / 0x10", "10 / 0xA"}));
    EXPECT_EQ(row->getEnumDataEdit()->text(), "0xA");
    EXPECT_EQ(row->getEnumValueEdit()->text(), QString());

    // Picking an entry shows its fields.
    EditorWindow::focus(row->getEnumCombo());
    QTest::keyClick(row->getEnumCombo(), Qt::Key_Up);
    EXPECT_EQ(row->getEnumDataEdit()->text(), "0x10");
    EXPECT_EQ(row->getEnumValueEdit()->text(), "Idle");
    EXPECT_EQ(row->getEnumTitleEdit()->text(), "Waiting");
    const KavrioProperty_EnumItem* entry = signal.getEnum().get(16);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->value, "Idle");
    EXPECT_EQ(entry->title, "Waiting");
}

TEST_F(EnumerationRow, KeyThatIsNoUnsignedNumberChangesNoEntry)
{
    enter(row->getEnumDataEdit(), "0x10");
    // Covers a text that is no number, signs in decimal and hex, and the first value beyond 64
    // bits in both notations.
    for (const char* text : {"zz", "-1", "0x-1", "18446744073709551616", "0x10000000000000000"}) {
        SCOPED_TRACE(text);
        // Taken anew for each text, because every refused key adds one notice to the count.
        const int told = signal.imports;
        enter(row->getEnumDataEdit(), QString::fromLatin1(text));
        EXPECT_EQ(keys(), QList<quint64>{16});
        EXPECT_EQ(comboTexts(), QStringList{"16 / 0x10"});
        // The editor shows the picked entry again, and the item was told.
        EXPECT_EQ(row->getEnumDataEdit()->text(), "0x10");
        EXPECT_EQ(signal.imports, told + 1);
    }
}

TEST_F(EnumerationRow, ChangedMatchEventRegistersEveryEntry)
{
    // Added to the enumeration directly and not through the editor, so its match event is not
    // registered yet.
    signal.getEnum().add(1, "one", QString(), "{reset.gui}");
    enter(row->getEnumDataEdit(), "2");
    // Adding entry 2 does not register the match event of entry 1 either; that is left to the
    // change below.
    EXPECT_EQ(signal.matchEvents.find(1), nullptr);

    enter(row->getEnumMatchEventEdit(), "{show.connection.ui}");
    EXPECT_EQ(signal.getEnum().get(2)->matchEvent, "{show.connection.ui}");
    // Editing the match event of entry 2 registers entry 1 as well. Both lookups must succeed
    // before their results are used.
    ASSERT_NE(signal.matchEvents.find(1), nullptr);
    ASSERT_NE(signal.matchEvents.find(2), nullptr);
    EXPECT_EQ(signal.matchEvents.find(1)->front()->kind, MatchEventAction::Kind_resetGui);
    EXPECT_EQ(signal.matchEvents.find(2)->front()->kind, MatchEventAction::Kind_showConnectionUi);

    // Clearing the picked entry's key removes it, with its match event.
    enter(row->getEnumDataEdit(), QString());
    EXPECT_EQ(keys(), QList<quint64>{1});
    EXPECT_EQ(comboTexts(), QStringList{"1 / 0x1"});
    EXPECT_EQ(signal.matchEvents.find(2), nullptr);
    EXPECT_NE(signal.matchEvents.find(1), nullptr);
}

TEST_F(EnumerationRow, SwitchedOffEveryEntryWidgetIsEmptyAndDisabled)
{
    enter(row->getEnumDataEdit(), "5");
    enter(row->getEnumValueEdit(), "five");
    // Switched through the property and not the check box, so the row has to follow a change made
    // outside the editor.
    signal.setKavrioProperty("enum", false);
    EXPECT_FALSE(signal.hasEnum());
    EXPECT_FALSE(row->getEnumCheckBox()->isChecked());
    EXPECT_EQ(row->getEnumCombo()->currentIndex(), -1);
    EXPECT_FALSE(row->getEnumCombo()->isEnabled());
    for (QLineEdit* edit : entryEdits()) {
        EXPECT_EQ(edit->text(), QString());
        EXPECT_FALSE(edit->isEnabled());
    }

    // Switched on again, the first entry is picked.
    clickCheckBox(row->getEnumCheckBox());
    // Switching off hid the entries without deleting them: key 5 comes back with its value.
    EXPECT_TRUE(signal.hasEnum());
    EXPECT_EQ(row->getEnumCombo()->currentText(), "5 / 0x5");
    EXPECT_EQ(row->getEnumValueEdit()->text(), "five");
    for (QLineEdit* edit : entryEdits())
        EXPECT_TRUE(edit->isEnabled());
}

// Values go to the tree view's value cell only: the editor refreshes on
// property changes, not on every value.
TEST_F(EnumerationRow, SignalValuesDoNotRefreshTheEditor)
{
    auto* title = qobject_cast<QLineEdit*>(rowOf(signal, "title")->getEditor());
    // Text set without a commit. A refresh would overwrite it with the stored title, so its
    // survival shows that none took place.
    title->setText("typed");
    Signal_PortOwnerDummy writer(QStringLiteral("writer"));
    ASSERT_TRUE(writer.connectOutput(&signal));
    writer.outPort()->setValue(QStringLiteral("5"));
    EXPECT_EQ(signal.getValue().toUInt(), 5u);
    EXPECT_EQ(title->text(), "typed");
    // The counterpart: a property change does refresh the row and replaces the uncommitted text,
    // so the check above is not passing merely because the field is never refilled.
    signal.setKavrioProperty("title", "Machine state");
    EXPECT_EQ(title->text(), "Machine state");
    // The signal belongs to the fixture and outlives the local writer, so the two are parted
    // before the writer goes.
    writer.disconnectOutput(&signal);
}

} // namespace

/*
 * Drives two test widgets, a display and a check box, through their properties and ports, and
 * checks what they show, write and log. A test binds a widget by path, through a property after
 * attaching it to the test root, or directly with connectInput and connectOutput. Values go in
 * through a temporary writer, and shown text is read after refreshed() has run the event loop,
 * because widgets redraw later than the write. The fixture holds the signals and captured
 * messages. Some tests unbind ports or repair port lists at their end, so that widgets and signals
 * can be destroyed cleanly.
 */
#include "AbstractTreeItem_PropertyEditor.h"
#include "DataItemUint16.h"
#include "GuiTestRoot.h"
#include "WaitLimits.h"
#include "MessageCapture.h"
#include "PGuiItem_Test_CheckBox.h"
#include "PGuiItem_Test_Display.h"
#include "Signal_PortIn.h"
#include "Signal_PortOut.h"
#include "Signal_PortOwnerDummy.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <climits>
#include <memory>

namespace {

// The signals differ in what the tests depend on: u16 has a title and a unit, flag has a title but
// no unit, hex32 brings its own hex format, and ro, wo and none cover the access modes that
// auto-connect has to tell apart.
const char* const signalsText = R"(<signals>
    <var name="u16" type="uint16" title="Temperature" unit="C" access="read-write"/>
    <var name="u8" type="uint8" access="read-write"/>
    <var name="hex32" type="uint32" format="hex" access="read-write"/>
    <var name="s16" type="sint16" access="read-write"/>
    <var name="s64" type="sint64" access="read-write"/>
    <var name="f" type="float" access="read-write"/>
    <var name="flag" type="bit" title="Flag" access="read-write"/>
    <var name="ro" type="uint16" access="read-only"/>
    <var name="wo" type="uint16" access="write-only"/>
    <var name="none" type="uint16" access="none"/>
    <var name="text" type="char" access="read-write"/>
</signals>)";

// A display that counts how often it re-applies its state and how often its
// property editor refreshes, which is what a change notification does.
class CountingDisplay : public PGuiItem_Test_Display
{
public:
    CountingDisplay()
        : PGuiItem_Test_Display(nullptr)
    {
    }
    // Counts first and then runs the real reload, so the display behaves as usual while being
    // watched.
    void reload() override
    {
        ++reloads;
        PGuiItem_Test_Display::reload();
    }
    // Replaces the base behaviour and does nothing but count.
    void resetTreeItem() override { ++editorRefreshes; }
    int reloads = 0;
    int editorRefreshes = 0;
};

// A container that places its children freely, as the float layout of the
// panel's containers does.
class FloatContainer : public PGuiItem_Test_Display
{
public:
    // The inner widget is a child of the container, so Qt deletes it along with the container. It
    // must exist before it is made the input widget and given the float layout, and inserted
    // children get it as their parent.
    FloatContainer()
        : PGuiItem_Test_Display(nullptr)
        , inner(new QWidget(this))
    {
        setInputWidget(inner);
        childLayout = createLayout(inner, QStringLiteral("float"));
    }
    QWidget* inner;
};

// Shared ground of the tests: a root with the signals above and a capture of the log. Widgets are
// locals of the tests, so they are gone before the signals are.
class GuiItemWidget : public ::testing::Test
{
protected:
    void SetUp() override
    {
        root.loadSignals(QString::fromLatin1(signalsText));
        // Whatever loading the signals logged is dropped, so a test sees just the messages it
        // caused itself.
        messages.clear();
    }

    // Runs the event loop until what the items had waiting for a refresh
    // (a screen frame away at most) is on screen, and a refresh asked for
    // by mistake would have come too.
    static bool refreshed() { return runPastTimer(100); }

    // Writes a value into the signal as a script does.
    void write(const char* path, const QString& text)
    {
        // The text goes through an output port, so it is parsed by the signal as any other
        // writer's text would be. The port is released before the writer goes out of scope. A
        // failed ASSERT_TRUE leaves this helper but not the calling test, which goes on without
        // the value written.
        Signal_PortOwnerDummy writer(QStringLiteral("writer"));
        ASSERT_TRUE(writer.connectOutput(root.signal(QString::fromLatin1(path))));
        writer.outPort()->setValue(text);
        writer.disconnectOutput(nullptr);
    }

    // Gives a display bound by path. Attaching comes before setting data-in, as in the other tests
    // that bind by path; tests that skip attaching pass signal objects to connectInput or
    // connectOutput.
    std::unique_ptr<PGuiItem_Test_Display> boundDisplay(const char* path)
    {
        auto display = std::make_unique<PGuiItem_Test_Display>(nullptr);
        root.attach(display.get());
        display->setKavrioProperty(QStringLiteral("data-in"), QString::fromLatin1(path));
        return display;
    }

    GuiTestRoot root;
    MessageCapture messages;
};

// --- Construction ------------------------------------------------------------------

TEST_F(GuiItemWidget, FreshItemHasTheDefaultsOfItsProperties)
{
    PGuiItem_Test_Display display(nullptr);
    // The order of this list is part of the check: it is compared index by index with the order in
    // which the widget returns its properties. The key spellings must match the widget's own,
    // "pos-hight" included.
    const QList<QPair<const char*, QVariant>> expected{
        {"id", QString()},
        {"data-in", QString()},
        {"data-out", QString()},
        {"auto-connect", QString()},
        {"title", QString()},
        {"user-data", QString()},
        {"enabled", "defined-by-connection"},
        {"visible", "yes"},
        // No child layout and not floating: the empty text, not the default.
        {"layout", QString()},
        {"pos-x", 5},
        {"pos-y", 20},
        {"pos-width", 100},
        {"pos-hight", 25},
        {"custom-settings-dialog", QVariant()},
        {"capture-key", false},
        {"on-click", QString()},
        {"format", "default"},
        {"format-string", "%1"},
        {"format-field-width", 0},
        {"format-base", 10},
        {"format-fill-char", QString()},
        {"format-precision", -1},
        {"format-format", "g"},
        {"enum", false},
        {"update-method", "on-new-data"},
        {"style-sheet", QString()},
    };
    QStringList keys;
    for (const KavrioProperty* property : display.getKavrioProperties())
        keys << property->getName();
    // Both lists are read with the same index below, so a different length has to end the test
    // here.
    ASSERT_EQ(keys.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        const QString key = QString::fromLatin1(expected[i].first);
        EXPECT_EQ(keys[i], key);
        const QVariant value = display.getKavrioProperty(key);
        EXPECT_EQ(value, expected[i].second) << expected[i].first;
        // QVariant may convert when it compares, so a number and its text could count as equal.
        // Comparing the types as well catches a default that is stored as the wrong type.
        EXPECT_EQ(value.type(), expected[i].second.type()) << expected[i].first;
    }
    EXPECT_EQ(display.property("edit-mode"), QVariant(false));
    // Closing such an item deletes it, so an item that lives on the stack, as here, must not be
    // closed.
    EXPECT_TRUE(display.testAttribute(Qt::WA_DeleteOnClose));
    // Both ports exist before anything is bound. Callers can use inPort() and outPort() without a
    // null check and ask the port for its signal instead.
    EXPECT_NE(display.inPort(), nullptr);
    EXPECT_NE(display.outPort(), nullptr);
    EXPECT_EQ(display.name(), "testDisplay(title=, data-in=, data-out=)");
}

// The labels are found by object name. The display has a title and a unit label, the check box has
// neither, so code that updates labels has to cope with their absence.
TEST_F(GuiItemWidget, LabelsExistByTheConstructorsFlags)
{
    PGuiItem_Test_Display display(nullptr);
    PGuiItem_Test_CheckBox box(nullptr);
    EXPECT_NE(display.findChild<QLabel*>("__title"), nullptr);
    EXPECT_NE(display.findChild<QLabel*>("__unit"), nullptr);
    EXPECT_EQ(box.findChild<QLabel*>("__title"), nullptr);
    EXPECT_EQ(box.findChild<QLabel*>("__unit"), nullptr);
}

TEST_F(GuiItemWidget, DocumentationFollowsTheFileVersion)
{
    // The documentation depends on the version passed in: user-data and visible are left out for
    // 2.16 and listed for 2.17, while data-in is already there for 2.16.
    PGuiItem_Test_Display display(nullptr);
    const QString old = display.getPropertyDoc(Version(QStringLiteral("2.16")), QString());
    const QString current = display.getPropertyDoc(Version(QStringLiteral("2.17")), QString());
    for (const char* key : {"<b>user-data</b>", "<b>visible</b>"}) {
        EXPECT_FALSE(old.contains(QString::fromLatin1(key))) << key;
        EXPECT_TRUE(current.contains(QString::fromLatin1(key))) << key;
    }
    EXPECT_TRUE(old.contains("<b>data-in</b>"));

    // The key help lists the very bytes the special keys send.
    EXPECT_EQ(display.kavrioProperty("capture-key")->getDocText(),
              "When disabled, the key stroke are used to edit the widget value. The widget output signal is set to "
              "the widget value when the ENTER key is pressed.<br/><br/>When enabled, the widget output signal is "
              "set with the key value whenever a key is pressed. The widget input field is not modified. The "
              "special keys are encoded as follow:<ul><li>ENTER: \r</li><li>UP: \x1b[A</li><li>DOWN: "
              "\x1b[B</li><li>LEFT: \x1b[D</li><li>RIGHT: \x1b[C</li></ul>");
    // The text is compared character by character, so the table markup, the double blanks and the
    // blank at the end count as well. A change of any allowed value or its description has to be
    // repeated here.
    EXPECT_EQ(display.kavrioProperty("format")->getDocText(),
              "Configure the way the data is displayed<br/><table>  <tr>    <th>Value</th>    <th>Description</th> "
              " </tr>  <tr>    <td>hex</td>    <td>Format data as HEX value. Only valid for signals of type uint8, "
              "uint16, uint32, uint64, bit, bitfield</td>  </tr>  <tr>    <td>custom</td>    <td>Format data in a "
              "custom way</td>  </tr>  <tr>    <td>default</td>    <td>Format configuration is defiend by eihter "
              "the connected input signal if set or connected output signal</td>  </tr></table> ");
    EXPECT_EQ(display.kavrioProperty("format-string")->getDocText(),
              "Used when 'format' is set to 'custom', else ignored.<br/>string for which the occurence of '%1' is "
              "replaced by the formatted value.");
    EXPECT_TRUE(display.kavrioProperty("style-sheet")->getDocText().isEmpty());
}

// --- Binding ----------------------------------------------------------------------

TEST_F(GuiItemWidget, BoundDisplayShowsWrittenValuesWithTitleAndUnit)
{
    auto display = boundDisplay("u16");
    // The path in data-in must resolve to the very signal object of the root; without that the
    // checks below would say nothing about binding.
    ASSERT_EQ(display->inPort()->getSignal(), root.signal("u16"));
    EXPECT_EQ(display->findChild<QLabel*>("__title")->text(), "Temperature");
    // The unit is stored as "C" and the label adds the parentheses.
    EXPECT_EQ(display->findChild<QLabel*>("__unit")->text(), "(C)");
    EXPECT_FALSE(display->findChild<QLabel*>("__unit")->isHidden());
    EXPECT_EQ(display->name(), "testDisplay(title=Temperature, data-in=u16, data-out=)");

    // Written as hexadecimal text but shown as 42: the signal keeps the number and not the text,
    // and its default format is decimal.
    write("u16", "0x2A");
    ASSERT_TRUE(refreshed());
    EXPECT_EQ(display->valueLabel()->text(), "42");

    // Unbinding keeps the port object and clears the labels.
    display->setKavrioProperty(QStringLiteral("data-in"), QString());
    EXPECT_EQ(display->inPort()->getSignal(), nullptr);
    EXPECT_TRUE(display->findChild<QLabel*>("__title")->isHidden());
    EXPECT_TRUE(display->findChild<QLabel*>("__unit")->isHidden());
}

TEST_F(GuiItemWidget, TitleAndUnitComeFromTheOutputWhenNoInputIsBound)
{
    // Walks up the order of precedence: the output's title is used while it is the sole source, an
    // input's title replaces it, and a title set on the widget itself wins over both.
    PGuiItem_Test_Display display(nullptr);
    ASSERT_TRUE(display.connectOutput(root.signal("flag")));
    EXPECT_EQ(display.title(), "Flag");
    ASSERT_TRUE(display.connectInput(root.signal("u16")));
    EXPECT_EQ(display.title(), "Temperature");
    EXPECT_EQ(display.unit(), "C");
    display.setKavrioProperty("title", "Own");
    EXPECT_EQ(display.title(), "Own");
    // Binding to null means unbinding and counts as success.
    EXPECT_TRUE(display.connectInput(nullptr));
    EXPECT_TRUE(display.connectOutput(nullptr));
}

// The input widget's enabled state for each mode and binding.
TEST_F(GuiItemWidget, EnabledModeAndBindingDecideTheInputWidget)
{
    // One combination of the enabled property and the bound directions, with the state the input
    // widget must end up in.
    struct Row
    {
        const char* mode;
        bool in;
        bool out;
        bool enabled;
    };
    // Three modes times four bindings. The first two modes ignore the bindings. With
    // "defined-by-connection" the widget is disabled in a single case, when an input is bound
    // without an output, since user input would then have nowhere to go.
    const Row rows[] = {
        {"enabled", false, false, true},        {"enabled", true, false, true},
        {"enabled", false, true, true},         {"enabled", true, true, true},
        {"disabled", false, false, false},      {"disabled", true, false, false},
        {"disabled", false, true, false},       {"disabled", true, true, false},
        {"defined-by-connection", false, false, true}, {"defined-by-connection", true, false, false},
        {"defined-by-connection", false, true, true},  {"defined-by-connection", true, true, true},
    };
    for (const Row& row : rows) {
        // A new display for each row keeps the bindings and mode of one row from leaking into the
        // next.
        PGuiItem_Test_Display display(nullptr);
        root.attach(&display);
        display.setKavrioProperty("enabled", row.mode);
        if (row.in)
            display.setKavrioProperty("data-in", "u16");
        if (row.out)
            display.setKavrioProperty("data-out", "u8");
        EXPECT_EQ(display.getInputWidget()->isEnabled(), row.enabled)
            << row.mode << " in=" << row.in << " out=" << row.out;
        // The ports let go of their signals here, before the display is destroyed at the end of
        // the row.
        display.disconnectAllPorts(true, true);
    }
}

TEST_F(GuiItemWidget, RefusedBindingsAreReportedAndLeaveAPort)
{
    PGuiItem_Test_CheckBox box(nullptr);
    // Kept to show that a refused signal leaves the port object itself in place and not a new one.
    Signal_PortIn* before = box.inPort();
    // A title with place markers of its own is reported as it stands.
    box.setKavrioProperty("title", "%1%2");
    EXPECT_FALSE(box.connectInput(root.signal("u16")));
    EXPECT_EQ(box.inPort(), before);
    // The markers in the title must come through unchanged. If the name were inserted into the
    // message before the remaining arguments, "%1" and "%2" would be replaced by them.
    EXPECT_TRUE(messages.contains(QtCriticalMsg, "'testCheckBox(title=%1%2, data-in=, data-out=)' data not support the "
                                                 "signal with type '2048'"))
        << messages.texts().join('\n').toStdString();

    // The signal root makes no ports.
    PGuiItem_Test_Display display(nullptr);
    messages.clear();
    // Here the refusal comes later than for the check box: the display has no objection to the
    // type, but no port can be created. It must still end up with a port that is not null and has
    // no signal.
    EXPECT_FALSE(display.connectInput(&root.pool));
    ASSERT_NE(display.inPort(), nullptr);
    EXPECT_EQ(display.inPort()->getSignal(), nullptr);
    EXPECT_TRUE(messages.contains(QtCriticalMsg, "'testDisplay(title=, data-in=, data-out=)' can't create input "
                                                 "port for '1073741824'"));
    // The messages are not cleared in between. That does no harm, because the expected text names
    // the output port and cannot match the earlier line about the input port.
    EXPECT_FALSE(display.connectOutput(&root.pool));
    ASSERT_NE(display.outPort(), nullptr);
    EXPECT_TRUE(messages.contains(QtCriticalMsg, "'testDisplay(title=, data-in=, data-out=)' can't create output "
                                                 "port for '1073741824'"));
}

// A signal whose new ports find themselves already listed refuses them.
class RefusingUint16 : public DataItemUint16
{
public:
    // Lets the base class create a real port and then lists it as a consumer before the port has
    // connected, so the connection attempt that follows finds it already there.
    Signal_PortIn* createInputPort(Signal_PortOwner* owner) override
    {
        Signal_PortIn* port = DataItemUint16::createInputPort(owner);
        consumerPorts.append(port);
        return port;
    }
};

TEST_F(GuiItemWidget, PortThatRefusesTheSignalStaysUnbound)
{
    // Declared before the display, so it is destroyed after it and the display's port does not
    // outlive the signal it was made by.
    RefusingUint16 refusing;
    refusing.name = QStringLiteral("refusing");
    PGuiItem_Test_Display display(nullptr);
    EXPECT_FALSE(display.connectInput(&refusing));
    EXPECT_EQ(display.inPort()->getSignal(), nullptr);
    EXPECT_TRUE(messages.contains(QtCriticalMsg, "'testDisplay(title=, data-in=, data-out=)' can't connect to "
                                                 "'refusing' as input"));
    // The port was listed by hand, so it has to be taken out by hand. The display dies first and
    // would leave a dangling pointer in the list.
    refusing.consumerPorts.removeAll(display.inPort());
}

TEST_F(GuiItemWidget, OldConnectionThatCannotBeUndoneFailsTheNewBinding)
{
    PGuiItem_Test_Display display(nullptr);
    DataItem* first = root.signal("u16");
    ASSERT_TRUE(display.connectInput(first));
    // The signal lost track of the port, so the port cannot leave it.
    first->consumerPorts.removeAll(display.inPort());
    // Binding to u8 first has to leave u16. As that fails, the call returns false and the port
    // stays on the old signal instead of ending up half moved.
    EXPECT_FALSE(display.connectInput(root.signal("u8")));
    EXPECT_EQ(display.inPort()->getSignal(), first);
    // Puts the list right again, so that the port can leave the signal in the normal way when the
    // display is destroyed.
    first->consumerPorts.append(display.inPort());
}

TEST_F(GuiItemWidget, CheckBoxWritesItsStateToTheBoundBit)
{
    PGuiItem_Test_CheckBox box(nullptr);
    QCheckBox* check = box.checkBox();
    box.show();
    // Unbound, a click writes nothing anywhere.
    QTest::mouseClick(check, Qt::LeftButton);
    DataItem* flag = root.signal("flag");
    // The unbound click has checked the box but left the signal at 0, so box and signal disagree
    // from here on.
    EXPECT_EQ(flag->currentValue.value(), 0u);

    ASSERT_TRUE(box.connectOutput(flag));
    // Because of the earlier click this one unchecks the box and writes 0. The next click checks
    // it and writes 1, and the one after that goes back to 0.
    QTest::mouseClick(check, Qt::LeftButton);
    EXPECT_EQ(check->isChecked(), false);
    EXPECT_EQ(flag->currentValue.value(), 0u);
    QTest::mouseClick(check, Qt::LeftButton);
    EXPECT_EQ(flag->currentValue.value(), 1u);
    QTest::mouseClick(check, Qt::LeftButton);
    EXPECT_EQ(flag->currentValue.value(), 0u);
    // Partly checked counts as set.
    check->setTristate(true);
    // Set from code and not by a click, so the signal must follow the change of state whatever
    // caused it. Of the three states, just the unchecked one maps to 0.
    check->setCheckState(Qt::PartiallyChecked);
    EXPECT_EQ(flag->currentValue.value(), 1u);
    box.connectOutput(nullptr);
}

// Goes through the cases in turn: nothing bound gives no echo, an output alone gives one, the same
// signal on both sides gives none, and two different signals give one again. Key capture switches
// it off even then.
TEST_F(GuiItemWidget, EchoOnlyBetweenDifferentSignals)
{
    PGuiItem_Test_Display display(nullptr);
    EXPECT_FALSE(display.isEcho());
    display.connectOutput(root.signal("u16"));
    EXPECT_TRUE(display.isEcho());
    display.connectInput(root.signal("u16"));
    EXPECT_FALSE(display.isEcho());
    display.connectInput(root.signal("u8"));
    EXPECT_TRUE(display.isEcho());
    display.setCaputreKey(true);
    EXPECT_FALSE(display.isEcho());
    display.disconnectAllPorts(true, true);
}

// --- Formatting ---------------------------------------------------------------------

struct FormatCase
{
    // Also becomes the last part of the test's name, so it must be unique and made of letters and
    // digits.
    const char* name;
    const char* signal;
    // Applied in list order after the display has been bound.
    QList<QPair<const char*, const char*>> properties;
    const char* written;
    // A QString and not a plain literal, so that long padded results can be computed in the table.
    QString shown;
};

// GoogleTest finds this overload through the argument's type and prints the case's name in its
// output instead of a dump of the object's bytes.
void PrintTo(const FormatCase& c, std::ostream* os)
{
    *os << c.name;
}

// Joins the fixture with the parameter interface, so that each case gets its own root, signals and
// message capture.
class GuiItemFormat : public GuiItemWidget, public ::testing::WithParamInterface<FormatCase>
{
};

TEST_P(GuiItemFormat, ValueIsShownAsFormatted)
{
    const FormatCase& c = GetParam();
    auto display = boundDisplay(c.signal);
    for (const auto& property : c.properties)
        display->setKavrioProperty(QString::fromLatin1(property.first), QString::fromUtf8(property.second));
    // Setting the properties may log. Clearing here limits the check at the end to what writing
    // and formatting the value produce.
    messages.clear();
    write(c.signal, QString::fromLatin1(c.written));
    ASSERT_TRUE(refreshed());
    // The value held by the item and the text in the label are compared separately, since the
    // label is updated by the refresh.
    EXPECT_EQ(display->getValue(), c.shown);
    EXPECT_EQ(display->valueLabel()->text(), c.shown);
    // Formatting never writes to the log, whatever the settings.
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('\n').toStdString();
}

// Shared by an unsigned and a signed case. The width covers the number alone and not the text
// around it: 42 becomes 00042 inside "T=%1 C". For -26 the sign takes one of the five places and
// stays in front of the zeros, giving -0026.
const QList<QPair<const char*, const char*>> custom5Zero{
    {"format", "custom"}, {"format-string", "T=%1 C"}, {"format-field-width", "5"}, {"format-fill-char", "0"}};

// Some results need working out. -5 in base 2 with width 6 is a sign, two zeros and 101. The
// smallest sint64 has the magnitude 8000000000000000 in hex, which does not fit into a signed
// 64-bit number, so simply negating it would overflow. The huge width ends at 1024 characters,
// 1023 blanks and the 7. The huge precision ends at 99 decimals, the 5 and 98 zeros.
INSTANTIATE_TEST_SUITE_P(
    Cases, GuiItemFormat,
    ::testing::Values(
        FormatCase{"DefaultUnsigned", "u16", {}, "10", "10"},
        FormatCase{"DefaultSigned", "s16", {}, "-5", "-5"},
        FormatCase{"DefaultFloat", "f", {}, "1.5", "1.5"},
        FormatCase{"DefaultFloatEightDigits", "f", {}, "0.33333334", "0.33333334"},
        FormatCase{"CustomZeroPadded", "u16", custom5Zero, "42", "T=00042 C"},
        FormatCase{"CustomLeftAligned",
                   "u16",
                   {{"format", "custom"},
                    {"format-string", "T=%1 C"},
                    {"format-field-width", "-5"},
                    {"format-fill-char", "."}},
                   "42",
                   "T=42... C"},
        // Signed values in another base show sign and magnitude.
        FormatCase{"CustomSignedBase16", "s16", {{"format", "custom"}, {"format-base", "16"}}, "-26", "-1a"},
        FormatCase{"CustomSmallestSint64Base16",
                   "s64",
                   {{"format", "custom"}, {"format-base", "16"}},
                   "-9223372036854775808",
                   "-8000000000000000"},
        FormatCase{"CustomSignedBase2ZeroPadded",
                   "s16",
                   {{"format", "custom"}, {"format-base", "2"}, {"format-field-width", "6"}, {"format-fill-char", "0"}},
                   "-5",
                   "-00101"},
        FormatCase{"CustomSignedBase16Right",
                   "s16",
                   {{"format", "custom"}, {"format-base", "16"}, {"format-field-width", "5"}},
                   "-26",
                   "  -1a"},
        FormatCase{"CustomSignedBase16Left",
                   "s16",
                   {{"format", "custom"}, {"format-base", "16"}, {"format-field-width", "-5"}, {"format-fill-char", "*"}},
                   "-26",
                   "-1a**"},
        FormatCase{"CustomSignedDecimal", "s16", custom5Zero, "-26", "T=-0026 C"},
        FormatCase{"CustomFloat",
                   "f",
                   {{"format", "custom"}, {"format-format", "f"}, {"format-precision", "2"}},
                   "3.14159",
                   "3.14"},
        FormatCase{"Hex", "u8", {{"format", "hex"}}, "255", "0xFF"},
        FormatCase{"HexOnSignedIsDecimal", "s16", {{"format", "hex"}}, "-5", "-5"},
        FormatCase{"SignalsOwnHex", "hex32", {}, "255", "0xFF"},
        // A text without a place marker shows as it is.
        FormatCase{"NoPlaceMarker", "u16", {{"format", "custom"}, {"format-string", "abc"}}, "7", "abc"},
        // Without a fill character the padding is blank, not NUL characters.
        FormatCase{"WidthWithoutFill", "u16", {{"format", "custom"}, {"format-field-width", "4"}}, "7", "   7"},
        // Huge widths and precisions from a file are bounded when formatting.
        FormatCase{"HugeWidthIsBounded",
                   "u16",
                   {{"format", "custom"}, {"format-field-width", "2147483647"}},
                   "7",
                   QString(1023, QLatin1Char(' ')) + QLatin1Char('7')},
        FormatCase{"HugePrecisionIsBounded",
                   "f",
                   {{"format", "custom"}, {"format-format", "f"}, {"format-precision", "2147483647"}},
                   "0.5",
                   QStringLiteral("0.5") + QString(98, QLatin1Char('0'))}),
    [](const ::testing::TestParamInfo<FormatCase>& info) { return std::string(info.param.name); });

// --- Properties ---------------------------------------------------------------------

TEST_F(GuiItemWidget, SettingTheValueHeldChangesNothing)
{
    CountingDisplay display;
    // The editor is created before the counters are reset, so anything its creation triggers is
    // not counted.
    display.getPropertyEditor()->createWidget();
    display.reloads = 0;
    display.editorRefreshes = 0;
    // Writing the value already held returns it but must not reload the item or refresh the
    // editor. The same goes for the default 5 in the next line.
    EXPECT_EQ(display.setKavrioProperty("title", QString()), QString());
    EXPECT_EQ(display.setKavrioProperty("pos-x", 5), 5);
    EXPECT_EQ(display.reloads, 0);
    EXPECT_EQ(display.editorRefreshes, 0);
    // A real change must cause exactly one reload and one editor refresh; a higher count would
    // mean that one change is handled twice.
    EXPECT_EQ(display.setKavrioProperty("title", "T"), "T");
    EXPECT_EQ(display.reloads, 1);
    EXPECT_EQ(display.editorRefreshes, 1);
    display.getPropertyEditor()->close();
}

TEST_F(GuiItemWidget, DisabledKeysAreRefusedButStillRead)
{
    PGuiItem_Test_Display display(nullptr);
    // A refused write returns an invalid QVariant and leaves the value as it was. An unknown key
    // is treated like a disabled one: the write is refused, reading does no harm, and nothing is
    // logged.
    for (const char* key : {"layout", "on-click", "capture-key", "enum", "custom-settings-dialog", "no-such-key"}) {
        const QVariant before = display.getKavrioProperty(key);
        EXPECT_FALSE(display.setKavrioProperty(key, "float").isValid()) << key;
        EXPECT_EQ(display.getKavrioProperty(key), before) << key;
    }
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('\n').toStdString();
}

TEST_F(GuiItemWidget, BadValuesGetTheirRefusals)
{
    PGuiItem_Test_Display display(nullptr);
    // Values just below and just above the range, and a text that is not a number.
    for (const char* base : {"1", "37", "x"}) {
        // Starts from 16 and not from the default, so that the 10 returned below proves a reset to
        // the default and not a value left unchanged.
        display.setKavrioProperty("format-base", 16);
        messages.clear();
        EXPECT_EQ(display.setKavrioProperty("format-base", base), 10) << base;
        // The message shows the converted number and not the text that was passed: "x" converts to
        // 0 and is reported as '0'.
        const int number = QString::fromLatin1(base).toInt();
        // The line names the item.
        EXPECT_EQ(messages.texts(QtCriticalMsg),
                  QStringList{display.getItemName()
                              + QStringLiteral(": Property 'format-base' only supports values from 2 to 36, found: "
                                               "'%1'. Value set to default")
                                    .arg(number)});
    }
    // Both ends of the range are allowed, and numbers may come as text.
    EXPECT_EQ(display.setKavrioProperty("format-base", "36"), 36);
    EXPECT_EQ(display.setKavrioProperty("format-base", "2"), 2);

    messages.clear();
    EXPECT_EQ(display.setKavrioProperty("format-string", "%1%2"), "%1");
    EXPECT_EQ(messages.texts(QtCriticalMsg),
              QStringList{display.getItemName()
                          + ": Property 'format-string' only supports one '%' character, found: '%1%2'. Value set "
                            "to default"});
    // Percent signs are counted, not place markers, so a single stray one after "%1" is enough for
    // a refusal.
    EXPECT_EQ(display.setKavrioProperty("format-string", "%1 %"), "%1");
    EXPECT_EQ(display.setKavrioProperty("format-string", "x=%1"), "x=%1");

    // These two keys are moved off their defaults first. That shows the difference from
    // format-base: a bad value keeps the one held and does not reset it. The comparison is
    // case-sensitive, so "Enabled" is refused.
    display.setKavrioProperty("enabled", "disabled");
    EXPECT_EQ(display.setKavrioProperty("enabled", "Enabled"), "disabled");
    display.setKavrioProperty("update-method", "on-request");
    EXPECT_EQ(display.setKavrioProperty("update-method", "sometimes"), "on-request");
    EXPECT_EQ(display.setKavrioProperty("visible", "maybe"), "yes");
    EXPECT_EQ(display.setKavrioProperty("format", "octal"), "default");
    EXPECT_EQ(display.setKavrioProperty("format-format", "x"), "g");
    // Upper case is a separate valid choice here and must be kept as written.
    EXPECT_EQ(display.setKavrioProperty("format-format", "E"), "E");
    // A longer text is not refused but cut to its first character.
    EXPECT_EQ(display.setKavrioProperty("format-fill-char", "ab"), "a");
    EXPECT_EQ(display.setKavrioProperty("format-fill-char", ""), QString());
}

TEST_F(GuiItemWidget, FormatKeysAreWritableWhereTheyApply)
{
    auto display = boundDisplay("f");
    // Looks the property up anew at each call, so it reports the state after the latest change of
    // format or binding.
    const auto writable = [&](const char* key) { return display->kavrioProperty(key)->isWritable(); };
    display->setKavrioProperty("format", "custom");
    EXPECT_TRUE(writable("format-string"));
    EXPECT_TRUE(writable("format-format"));
    // Which keys apply depends on the bound signal's type: a float uses the notation in
    // format-format and has no base. Rebinding to the integer u16 swaps the two, although the
    // format stays "custom".
    EXPECT_FALSE(writable("format-base"));
    display->setKavrioProperty("data-in", "u16");
    EXPECT_FALSE(writable("format-format"));
    EXPECT_TRUE(writable("format-base"));
    display->setKavrioProperty("format", "default");
    for (const char* key : {"format-string", "format-field-width", "format-base", "format-fill-char",
                            "format-precision", "format-format"})
        EXPECT_FALSE(writable(key)) << key;
}

TEST_F(GuiItemWidget, AutoConnectBindsByAccessAndLocksThePaths)
{
    PGuiItem_Test_Display display(nullptr);
    root.attach(&display);
    // A manual binding is made first to show that auto-connect replaces it.
    display.setKavrioProperty("data-in", "u8");
    display.setKavrioProperty("auto-connect", "u16");
    EXPECT_EQ(display.inPort()->getSignal(), root.signal("u16"));
    EXPECT_EQ(display.outPort()->getSignal(), root.signal("u16"));
    EXPECT_EQ(display.getNameIn(), "u16");
    // While auto-connect is set, both paths follow from it and cannot be edited by hand.
    EXPECT_FALSE(display.kavrioProperty("data-in")->isWritable());
    EXPECT_FALSE(display.kavrioProperty("data-out")->isWritable());

    // Moving from a read-write signal to a read-only one must also release the output, not just
    // rebind the input. The write-only signal checks the reverse.
    display.setKavrioProperty("auto-connect", "ro");
    EXPECT_EQ(display.inPort()->getSignal(), root.signal("ro"));
    EXPECT_EQ(display.outPort()->getSignal(), nullptr);
    display.setKavrioProperty("auto-connect", "wo");
    EXPECT_EQ(display.inPort()->getSignal(), nullptr);
    EXPECT_EQ(display.outPort()->getSignal(), root.signal("wo"));

    messages.clear();
    // A signal without read or write access gives neither direction anything to bind, and the user
    // learns of it through a warning.
    display.setKavrioProperty("auto-connect", "none");
    EXPECT_EQ(messages.texts(QtWarningMsg), QStringList{"none has no read or write access"});

    // Clearing auto-connect empties both paths and unlocks them. The earlier manual "u8" does not
    // come back.
    display.setKavrioProperty("auto-connect", QString());
    EXPECT_TRUE(display.getNameIn().isEmpty());
    EXPECT_TRUE(display.getNameOut().isEmpty());
    EXPECT_TRUE(display.kavrioProperty("data-in")->isWritable());
    EXPECT_TRUE(display.kavrioProperty("data-out")->isWritable());
}

TEST_F(GuiItemWidget, OnRequestHoldsValuesUntilTheOwnersAreUpdated)
{
    auto display = boundDisplay("u16");
    display->setKavrioProperty("update-method", "on-request");
    // The signal gets the value at once, but the display must still show nothing after a full
    // wait. The wait matters: without it the check would also pass for a refresh that is merely
    // late.
    write("u16", "5");
    ASSERT_TRUE(refreshed());
    EXPECT_EQ(display->getValue(), QString());
    // Releases the held value. The text still appears with the next refresh, hence the second
    // wait.
    root.pool.updateOwners();
    ASSERT_TRUE(refreshed());
    EXPECT_EQ(display->getValue(), "5");
}

// --- Refresh ------------------------------------------------------------------------

TEST_F(GuiItemWidget, ManyWritesGiveOneRefreshWithTheLastValue)
{
    auto display = boundDisplay("u16");
    display->show();
    ASSERT_TRUE(refreshed());
    // Taken after the first refresh has settled, so that showing the widget does not count towards
    // the result.
    const int before = display->refreshCount();
    Signal_PortOwnerDummy writer(QStringLiteral("writer"));
    ASSERT_TRUE(writer.connectOutput(root.signal("u16")));
    // The event loop does not run between the writes, so a thousand changes pile up behind one
    // pending refresh, which must then show the last value and not the first.
    for (int i = 1; i <= 1000; ++i)
        writer.outPort()->setValue(QString::number(i));
    writer.disconnectOutput(nullptr);
    ASSERT_TRUE(refreshed());
    // Exactly one more: zero would mean a lost update, and more would mean that writes are not
    // gathered.
    EXPECT_EQ(display->refreshCount(), before + 1);
    EXPECT_EQ(display->valueLabel()->text(), "1000");
}

// --- Tree -------------------------------------------------------------------------

TEST_F(GuiItemWidget, PositionsCountOnlyInAFloatingParentAndAreBounded)
{
    FloatContainer container;
    auto* child = new PGuiItem_Test_Display(nullptr);
    // Without a floating parent the position has no meaning, so the write is refused and the
    // default 5 is returned.
    EXPECT_EQ(child->setKavrioProperty("pos-x", 40), 5);

    ASSERT_TRUE(container.insertChild(-1, child));
    // The container's inner widget, not the container itself, becomes the parent. From here on the
    // child is deleted with the container.
    EXPECT_EQ(child->parentWidget(), container.inner);
    EXPECT_EQ(child->setKavrioProperty("pos-x", 40), 40);
    EXPECT_EQ(child->geometry().x(), 40);
    // The property keeps the number as given, while the geometry is limited: INT_MAX ends at
    // QWIDGETSIZE_MAX, and a height of INT_MIN ends at 0. Saving the item would therefore not
    // change what the user entered.
    EXPECT_EQ(child->setKavrioProperty("pos-x", INT_MAX), INT_MAX);
    EXPECT_EQ(child->setKavrioProperty("pos-hight", INT_MIN), INT_MIN);
    EXPECT_EQ(child->geometry().x(), QWIDGETSIZE_MAX);
    EXPECT_EQ(child->geometry().height(), 0);
}

TEST_F(GuiItemWidget, ItemDeletedUnderItsParentLeavesItFirst)
{
    FloatContainer container;
    // Both children are on the heap because each is deleted during the test, one directly and one
    // by closing.
    auto* closing = new PGuiItem_Test_Display(nullptr);
    auto* deleted = new PGuiItem_Test_Display(nullptr);
    ASSERT_TRUE(container.insertChild(-1, closing));
    ASSERT_TRUE(container.insertChild(-1, deleted));
    // Connected after the insertions and before the first deletion, so the count covers both
    // removals.
    QSignalSpy removed(&container, &Plugin_GuiItem_Widget::beforeRowRemoved);

    delete deleted;
    // A direct delete must tell the container at once, without the event loop, so that its list
    // holds no pointer to a destroyed child.
    ASSERT_EQ(removed.count(), 1);
    EXPECT_EQ(container.getTreeItemChildCount(), 1);

    container.show();
    closing->close();
    // Closing merely schedules the deletion. Sending the deferred delete events by hand carries it
    // out now, and the closed child must not be used after this line.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(removed.count(), 2);
    EXPECT_EQ(container.getTreeItemChildCount(), 0);
}

} // namespace

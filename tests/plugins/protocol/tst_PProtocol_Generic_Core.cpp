// The Generic core: its property rows and values, the wiring of data-in,
// data-out and default-receive, the export filter, its children and the
// auto-get round robin.
#include "GenericFixture.h"

#include "KavrioProperty.h"
#include "PProtocol_Generic_Core.h"
#include "PProtocol_Generic_Target.h"
#include "PProtocol_Generic_TargetData.h"
#include "PluginInterface_Protocol.h"
#include "PluginManager.h"
#include "Signal_PortIn.h"

#include <QDomDocument>
#include <QDoubleValidator>
#include <QMetaObject>
#include <QTimer>

#include <iterator>
#include <limits>

namespace {

// A core made by the plug-in without an engine, as the tool box holds it.
class TemplateCore : public ::testing::Test
{
protected:
    // An ASSERT that fails here returns from SetUp and googletest then skips the test body but
    // still runs TearDown, so both pointers start as null and TearDown has to cope with a core
    // that was never made.
    void SetUp() override
    {
        plugin = qobject_cast<PluginInterface_Protocol*>(PluginManager::load(QStringLiteral("PProtocol_Basic")));
        ASSERT_NE(plugin, nullptr);
        // The null first argument is the engine this core goes without. The cast is static: the
        // assertion after it catches a null result only, so the key "generic" must keep naming the
        // class that is cast to.
        core = static_cast<PProtocol_Generic_Core*>(plugin->createCore(nullptr, QStringLiteral("generic")));
        ASSERT_NE(core, nullptr);
    }
    void TearDown() override
    {
        // A core exists only if the plug-in was found, so this one test covers both pointers. The
        // core goes back to the plug-in that made it, and before unloadAll, because its code may
        // live in the library that is unloaded.
        if (core)
            plugin->deleteCore(core);
        PluginManager::unloadAll();
    }

    PluginInterface_Protocol* plugin = nullptr;
    PProtocol_Generic_Core* core = nullptr;
};

// One expected row of the property box. The place of a row in the array is part of the
// expectation, since the test compares by index.
struct PropertyRow
{
    const char* name;
    KavrioProperty::InputType input;
    // Compared as text, so "0" matches the default whatever type the QVariant holds.
    const char* initial;
    bool required;
    bool omitAtDefault;
    // Separate from being enabled: the "plugin" row cannot be written, yet the test expects it to
    // be enabled like the rest.
    bool writable;
};

TEST_F(TemplateCore, PropertyRowsInOrder)
{
    const PropertyRow rows[] = {
        {"name", KavrioProperty::InputType_lineEdit, "", true, true, true},
        {"plugin", KavrioProperty::InputType_lineEdit, "", false, true, false},
        {"auto-get-interval", KavrioProperty::InputType_lineEdit, "0", false, true, true},
        {"get-timeout", KavrioProperty::InputType_lineEdit, "1", false, true, true},
        {"auto-get-default", KavrioProperty::InputType_comboBox, "enabled", false, true, true},
        {"eol", KavrioProperty::InputType_lineEdit, "", false, true, true},
        {"start-key", KavrioProperty::InputType_lineEdit, "", false, true, true},
        {"default-receive", KavrioProperty::InputType_signalSelection, "", false, true, true},
        {"data-in", KavrioProperty::InputType_signalSelection, "", true, true, true},
        {"data-out", KavrioProperty::InputType_signalSelection, "", true, true, true},
    };
    const QList<KavrioProperty*>& properties = core->getKavrioProperties();
    // This has to be an ASSERT: the loop runs over the core's list and indexes rows with the same
    // number, so a longer list would read past the end of the array.
    ASSERT_EQ(properties.size(), int(std::size(rows)));
    for (int i = 0; i < properties.size(); ++i) {
        const KavrioProperty* property = properties.at(i);
        const PropertyRow& row = rows[i];
        SCOPED_TRACE(row.name);
        EXPECT_EQ(property->getName(), QString::fromLatin1(row.name));
        EXPECT_EQ(property->getInputType(), row.input);
        EXPECT_EQ(property->getDefaultValue().toString(), QString::fromLatin1(row.initial));
        EXPECT_EQ(property->isMandatory(), row.required);
        EXPECT_EQ(property->isOmitIfDefault(), row.omitAtDefault);
        EXPECT_EQ(property->isWritable(), row.writable);
        EXPECT_TRUE(property->isEnabled());
    }
    // The documentation texts are compared letter by letter, so a change of wording or spelling in
    // the core must be made here too.
    EXPECT_EQ(core->kavrioProperty(QStringLiteral("plugin"))->getDocText(),
              QStringLiteral("Name of the plugin that provide this protocol feature (PProtocol_Basic::generic)"));
    EXPECT_EQ(core->kavrioProperty(QStringLiteral("data-in"))->getDocText(),
              QStringLiteral("Name of the signal transporting the data stream comming from the ECU"));
    EXPECT_EQ(core->kavrioProperty(QStringLiteral("auto-get-default"))->getOptions().keys(),
              (QStringList{QStringLiteral("disabled"), QStringLiteral("enabled")}));

    // The cast gives null for a validator of another class, which the assertion catches before the
    // limits are read.
    auto* interval =
        dynamic_cast<const QDoubleValidator*>(core->kavrioProperty(QStringLiteral("auto-get-interval"))->getValidator());
    ASSERT_NE(interval, nullptr);
    EXPECT_EQ(interval->bottom(), 0.0);
    // The limits bind the editor only. A value set from code is not held to 3600, as the
    // IntervalHuge case shows.
    EXPECT_EQ(interval->top(), 3600.0);
    EXPECT_EQ(interval->decimals(), 3);
    // The eol needs a character; the editor refuses an empty one.
    QString empty;
    // validate() takes the text and the cursor position by non-const reference, so both need a
    // variable. Intermediate counts as refused here just as Invalid does.
    int position = 0;
    EXPECT_NE(core->kavrioProperty(QStringLiteral("eol"))->getValidator()->validate(empty, position),
              QValidator::Acceptable);
}

// One value written to a property and what the core makes of it.
struct ValueCase
{
    // Becomes the last part of the test's name, so it must be unique in the suite and hold only
    // letters, digits and underscores.
    const char* label;
    const char* property;
    QVariant given;
    // Expected twice: as the result of the setter and from a later read. An invalid QVariant
    // stands for a property the core does not have.
    QVariant readBack;
};

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// ValueCase. Without it a failure would print the raw bytes of the struct.
void PrintTo(const ValueCase& c, std::ostream* os)
{
    *os << c.label;
}

class CoreValues : public TemplateCore, public ::testing::WithParamInterface<ValueCase>
{
};

TEST_P(CoreValues, ReadBackAsStored)
{
    const ValueCase& c = GetParam();
    // The setter returns the value in force afterwards, not the one given: for the read-only
    // "plugin" row that is the old name, for "-2" as the interval it is 0.
    const QVariant result = core->setKavrioProperty(QString::fromLatin1(c.property), c.given);
    EXPECT_EQ(result, c.readBack) << result.toString().toStdString();
    EXPECT_EQ(core->getKavrioProperty(QString::fromLatin1(c.property)), c.readBack);
}

// The largest int taken as milliseconds and given back in seconds: 2147483647 * 0.001 =
// 2147483.647. A time-out of 3e9 s would need 3e12 ms, which no 32-bit int holds, so it ends at
// this value instead of wrapping round.
const double saturated = std::numeric_limits<int>::max() * 0.001;

// The two times are turned into whole milliseconds differently. The interval is rounded: 0.0016 s
// is 1.6 ms, stored as 2 and read back as 0.002. The time-out is truncated: 0.0019 s is 1.9 ms,
// stored as 1 and read back as 0.001. Negative numbers and NaN become 0 for both.
INSTANTIATE_TEST_SUITE_P(
    Properties, CoreValues,
    ::testing::Values(
        ValueCase{"Name", "name", QStringLiteral("gen-1"), QStringLiteral("gen-1")},
        // The escapes stand for the bytes 13 and 10 and come back as escapes.
        ValueCase{"EolEscapes", "eol", QStringLiteral("\\r\\n"), QByteArray("\\r\\n")},
        ValueCase{"EolBytes", "eol", QByteArray("\r\n"), QByteArray("\\r\\n")},
        ValueCase{"StartKeyAsIs", "start-key", QStringLiteral("#\\r"), QByteArray("#\\r")},
        ValueCase{"Interval", "auto-get-interval", QStringLiteral("0.25"), 0.25},
        ValueCase{"IntervalRounded", "auto-get-interval", QStringLiteral("0.0016"), 0.002},
        ValueCase{"IntervalNegative", "auto-get-interval", QStringLiteral("-2"), 0.0},
        ValueCase{"IntervalNaN", "auto-get-interval", QStringLiteral("nan"), 0.0},
        ValueCase{"IntervalText", "auto-get-interval", QStringLiteral("soon"), 0.0},
        ValueCase{"IntervalHuge", "auto-get-interval", QStringLiteral("1e30"), saturated},
        ValueCase{"IntervalInfinite", "auto-get-interval", QStringLiteral("inf"), saturated},
        ValueCase{"Timeout", "get-timeout", QStringLiteral("2.5"), 2.5},
        ValueCase{"TimeoutTruncated", "get-timeout", QStringLiteral("0.0019"), 0.001},
        ValueCase{"TimeoutNegative", "get-timeout", QStringLiteral("-1"), 0.0},
        ValueCase{"TimeoutNaN", "get-timeout", QStringLiteral("nan"), 0.0},
        ValueCase{"TimeoutHuge", "get-timeout", QStringLiteral("3e9"), saturated},
        ValueCase{"AutoGetDisabled", "auto-get-default", QStringLiteral("disabled"), QStringLiteral("disabled")},
        ValueCase{"AutoGetOther", "auto-get-default", QStringLiteral("maybe"), QStringLiteral("disabled")},
        ValueCase{"PluginReadOnly", "plugin", QStringLiteral("Other::x"), QStringLiteral("PProtocol_Basic::generic")},
        ValueCase{"Unknown", "colour", QStringLiteral("red"), QVariant()}),
    [](const ::testing::TestParamInfo<ValueCase>& info) { return std::string(info.param.label); });

TEST_F(TemplateCore, TimersFollowTheirProperties)
{
    // findChild returns the first QTimer it meets among the children. This test and the ones below
    // rely on that being the auto-get timer and not the time-out timer, which has its own getter.
    auto* autoGet = core->findChild<QTimer*>();
    ASSERT_NE(autoGet, nullptr);
    // The default "1" of get-timeout is in seconds, the timer counts milliseconds.
    EXPECT_EQ(core->getTimeoutTimer().interval(), 1000);
    EXPECT_TRUE(core->getTimeoutTimer().isSingleShot());
    core->setKavrioProperty(QStringLiteral("get-timeout"), QStringLiteral("0.3"));
    EXPECT_EQ(core->getTimeoutTimer().interval(), 300);
    // A running timer keeps running with the new interval; 0 stops it.
    autoGet->start(50);
    core->setKavrioProperty(QStringLiteral("auto-get-interval"), QStringLiteral("0.02"));
    EXPECT_EQ(autoGet->interval(), 20);
    EXPECT_TRUE(autoGet->isActive());
    core->setKavrioProperty(QStringLiteral("auto-get-interval"), QStringLiteral("0"));
    EXPECT_FALSE(autoGet->isActive());
}

using CoreInProject = GenericFixture;

// Polls and decodes the uint8 signals of the device "d".
const QString getTarget = QStringLiteral(
    R"P(<target apply-to="{uint8:d\..*}"><get send="GET {.name}\n"/><data receive="(t[0-9])=([0-9]+)" )P"
    R"P(var="{.name},{:value}" signal="{device.name:d}\{.name}" set="{:value}"/></target>)P");

// An equal value changes nothing: no re-wiring (which would report the
// targets again); a different one re-wires at once.
TEST_F(CoreInProject, EqualValueIsNoOp)
{
    ASSERT_TRUE(load(standardAttributes + QStringLiteral(R"( auto-get-interval="0")"), getTarget));
    const QString rewired = QStringLiteral("[2]Load protocol properties for target");
    // Loading has already reported the targets once. Without clearing, that message would be taken
    // for a re-wiring.
    messages.clear();
    for (const char* name : {"data-in", "data-out", "default-receive", "auto-get-default", "eol", "auto-get-interval"})
        set(core(), name, core()->getKavrioProperty(QString::fromLatin1(name)).toString());
    set(core(), "data-in", QStringLiteral("rx"));
    set(core(), "eol", QStringLiteral("\\n"));
    set(core(), "auto-get-interval", QStringLiteral("0"));
    EXPECT_TRUE(messagesWith(QtInfoMsg, rewired).isEmpty()) << messages.texts().join('\n').toStdString();

    set(core(), "auto-get-default", QStringLiteral("disabled"));
    // The counter-check: the same search does find the message after a real change, so the empty
    // result above is not just a text that never matches.
    EXPECT_FALSE(messagesWith(QtInfoMsg, rewired).isEmpty());
    EXPECT_FALSE(signal(QStringLiteral("d.t1"))->isAutoGetEnabled());
}

// One of the three stream attributes, wired to a signal of the wrong type, and the call that must
// refuse it.
struct WiringCase
{
    const char* label;
    const char* attributes;
    // A pointer to a member of the base class. The call through ->* is dispatched virtually, so
    // the Generic core's own version runs, as its name in the expected message shows.
    bool (Plugin_Protocol_Core::*connect)(DataItem*);
    const char* critical;
    // Does a signal that is not the stream pass with true?
    bool othersPass;
};

void PrintTo(const WiringCase& c, std::ostream* os)
{
    *os << c.label;
}

class StreamSignalTypes : public GenericFixture, public ::testing::WithParamInterface<WiringCase>
{
};

// A stream signal of another type than char is refused with its critical
// message; the other signals pass through the same call with true.
TEST_P(StreamSignalTypes, OnlyCharSignalsCarryTheStreams)
{
    const WiringCase& c = GetParam();
    // The result is not asserted, because the attributes are wrong on purpose. What counts is that
    // a core exists afterwards and that the refusal was reported.
    load(QString::fromLatin1(c.attributes), QString());
    ASSERT_NE(core(), nullptr);
    const QString critical = QString::fromLatin1(c.critical);
    EXPECT_FALSE(messagesWith(QtCriticalMsg, critical).isEmpty()) << messages.texts().join('\n').toStdString();
    // From here on only the direct calls are counted, so the refusal made while loading does not
    // add to the 1 expected below.
    messages.clear();
    EXPECT_FALSE((core()->*c.connect)(signal(QStringLiteral("d.t1"))));
    EXPECT_EQ(messagesWith(QtCriticalMsg, critical).size(), 1);
    EXPECT_EQ((core()->*c.connect)(signal(QStringLiteral("sensors.a"))), c.othersPass);
    // Null means that no signal is connected, which is accepted. The count after it is still 1, so
    // neither this call nor the one before it reported anything.
    EXPECT_TRUE((core()->*c.connect)(nullptr));
    EXPECT_EQ(messagesWith(QtCriticalMsg, critical).size(), 1);
}

// Each case puts the uint8 signal d.t1 into one attribute and leaves usable signals in the other
// two, so the message can be tied to that attribute.
INSTANTIATE_TEST_SUITE_P(
    Core, StreamSignalTypes,
    ::testing::Values(
        WiringCase{"DataIn", R"(name="gen" data-in="d.t1" data-out="tx" default-receive="other" eol="\n")",
                   &Plugin_Protocol_Core::connectDecoderInput,
                   "PProtocol_Generic_Core::connectDecoderInput(gen): dataIn signal type not allowed", true},
        WiringCase{"DataOut", R"(name="gen" data-in="rx" data-out="d.t1" default-receive="other" eol="\n")",
                   &Plugin_Protocol_Core::connectEncoderOutput,
                   "PProtocol_Generic_Core::connectEncoderOutput(gen): dataOut signal type not allowed", true},
        WiringCase{"DefaultReceive", R"(name="gen" data-in="rx" data-out="tx" default-receive="d.t1" eol="\n")",
                   &Plugin_Protocol_Core::connectDecoderOutput,
                   "PProtocol_Generic_Core::connectDecoderOutout(gen): defaultOutput signal not found or type not "
                   "allowed",
                   // No target serves it either.
                   false}),
    [](const ::testing::TestParamInfo<WiringCase>& info) { return std::string(info.param.label); });

// The three auto-get rows are written only while auto-get runs.
TEST_F(CoreInProject, ExportLeavesAutoGetRowsOutWhileTheIntervalIsZero)
{
    // Both values differ from their defaults, "1" and "enabled". Rows at their default are left
    // out anyway, so only with other values does a missing row prove that the zero interval is the
    // reason.
    ASSERT_TRUE(load(standardAttributes + QStringLiteral(R"( get-timeout="3" auto-get-default="disabled")"),
                     getTarget));
    const Version version(2, 38, 0);
    QString text = core()->exportToText(version);
    EXPECT_TRUE(text.contains(QStringLiteral(R"(plugin="PProtocol_Basic::generic")"))) << text.toStdString();
    // The raw string holds a backslash and an n: the eol is exported as an escape, not as a line
    // break inside the attribute.
    EXPECT_TRUE(text.contains(QStringLiteral(R"(eol="\n")"))) << text.toStdString();
    for (const char* row : {"auto-get-interval", "get-timeout", "auto-get-default"})
        EXPECT_FALSE(text.contains(QString::fromLatin1(row))) << row;

    set(core(), "auto-get-interval", QStringLiteral("0.5"));
    text = core()->exportToText(version);
    // The interval brings back the other two rows with the values loaded at the start, so leaving
    // them out of the text did not reset them.
    EXPECT_TRUE(text.contains(QStringLiteral(R"(auto-get-interval="0.5")"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral(R"(get-timeout="3")"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral(R"(auto-get-default="disabled")"))) << text.toStdString();
}

TEST_F(CoreInProject, TakesTargetsOnly)
{
    // The unknown element is reported and skipped while the target before it stays, hence one
    // child. The load result is left unasserted.
    load(standardAttributes, getTarget + QStringLiteral("<sample/>"));
    ASSERT_NE(core(), nullptr);
    EXPECT_EQ(messagesWith(QtCriticalMsg, QStringLiteral("PProtocol_Generic_Target: 'sample' unknown.")).size(), 1);
    EXPECT_EQ(core()->getTreeItemChildCount(), 1);

    // A data item belongs below a target, not below the core.
    QDomDocument document;
    // createTreeItem only makes the item and does not add it to the tree, so it has no parent yet.
    AbstractTreeItem* stranger = core()->createTreeItem(document.createElement(QStringLiteral("data")));
    ASSERT_NE(stranger, nullptr);
    messages.clear();
    // A refused insert does not take the item over. It still belongs to the test, which must
    // delete it at the end.
    EXPECT_FALSE(core()->insertChild(0, stranger));
    EXPECT_EQ(messagesWith(QtCriticalMsg, QStringLiteral("Can't add '")).size(), 1)
        << messages.texts().join('\n').toStdString();
    EXPECT_EQ(core()->getTreeItemChildCount(), 1);
    EXPECT_EQ(stranger->getTreeItemParent(), nullptr);
    target(0)->deleteTreeItem(stranger);
}

// Every item below the core is made by the core and knows it.
TEST_F(CoreInProject, ChildrenKnowTheirCore)
{
    ASSERT_TRUE(load(standardAttributes,
                     QStringLiteral(R"(<target apply-to="{uint8}"><data receive="x" var="{.name},{:value}" )"
                                    R"(signal="{.name}" set="{:value}"/></target>)")));
    ASSERT_NE(data(0, 0), nullptr);
    EXPECT_EQ(data(0, 0)->getCore(), core());
    EXPECT_EQ(target(0)->getCore(), core());
}

// Three signals with a get template whose auto-get flags are on, off, on:
// consecutive ticks request the first, the third, the first again.
TEST_F(CoreInProject, AutoGetRoundRobinSkipsDisabledSignals)
{
    // The expression matches two uint8 signals and one sint16 signal, which gives the three ports
    // in the order checked below.
    ASSERT_TRUE(load(standardAttributes,
                     QStringLiteral(R"(<target apply-to="{uint8}|{sint16}"><get send="GET {.name}\n"/></target>)")));
    auto* timer = core()->findChild<QTimer*>();
    ASSERT_NE(timer, nullptr);
    // Interval 0: auto-get is off even with ports to poll.
    EXPECT_FALSE(timer->isActive());
    // A reference to the core's own list, so the flags set through it act on the ports that the
    // timer slot walks. A re-wiring in between could replace those ports.
    const QList<Signal_PortIn*>& ports = core()->getAutoGetPorts();
    ASSERT_EQ(ports.size(), 3);
    EXPECT_EQ(ports.at(0)->getSignal(), signal(QStringLiteral("d.t1")));
    EXPECT_EQ(ports.at(1)->getSignal(), signal(QStringLiteral("d.t2")));
    EXPECT_EQ(ports.at(2)->getSignal(), signal(QStringLiteral("d.s1")));
    ports.at(1)->autoGetEnabled = false;

    // The slot is called by name, so the test needs neither the timer nor an event loop.
    // invokeMethod returns false if no such slot exists, and the assertion then stops the test.
    for (int tick = 0; tick < 3; ++tick)
        ASSERT_TRUE(QMetaObject::invokeMethod(core(), "onTimer"));
    // Tick 1 sends t1, tick 2 passes over t2 and sends s1, tick 3 wraps round to t1.
    EXPECT_EQ(sent(), QByteArray("GET t1\nGET s1\nGET t1\n"));

    // No flag set: nothing is sent.
    ports.at(0)->autoGetEnabled = false;
    ports.at(2)->autoGetEnabled = false;
    // With every flag off the search has to give up after one round; looking on until a port is
    // enabled would never return. The sent bytes are collected over the whole test, so the same
    // text as before means nothing was added.
    QMetaObject::invokeMethod(core(), "onTimer");
    EXPECT_EQ(sent(), QByteArray("GET t1\nGET s1\nGET t1\n"));
}

TEST_F(CoreInProject, AutoGetTimerRunsWithPortsAndAnInterval)
{
    // Both conditions are met here: the target gives ports to poll and 0.05 s gives an interval of
    // 50 ms. The next test takes the ports away and the timer stays idle.
    ASSERT_TRUE(load(standardAttributes + QStringLiteral(R"( auto-get-interval="0.05")"), getTarget));
    auto* timer = core()->findChild<QTimer*>();
    ASSERT_NE(timer, nullptr);
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(timer->interval(), 50);
    set(core(), "auto-get-interval", QStringLiteral("0"));
    EXPECT_FALSE(timer->isActive());
    // Turned on again in the property box, polling starts without a rewiring.
    set(core(), "auto-get-interval", QStringLiteral("0.02"));
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(timer->interval(), 20);
}

// Without targets there is nothing to poll.
TEST_F(CoreInProject, AutoGetTimerIdlesWithoutPorts)
{
    ASSERT_TRUE(load(standardAttributes + QStringLiteral(R"( auto-get-interval="0.05")"), QString()));
    auto* timer = core()->findChild<QTimer*>();
    ASSERT_NE(timer, nullptr);
    EXPECT_FALSE(timer->isActive());
}

// The default flag is taken from "auto-get-default" when the port is made.
TEST_F(CoreInProject, AutoGetDefaultSetsTheFlags)
{
    ASSERT_TRUE(load(standardAttributes + QStringLiteral(R"( auto-get-default="disabled")"), getTarget));
    // Being able to auto-get comes from the get template, being enabled from the flag. Turning the
    // default off clears only the second.
    EXPECT_TRUE(signal(QStringLiteral("d.t1"))->hasAutoGet());
    EXPECT_FALSE(signal(QStringLiteral("d.t1"))->isAutoGetEnabled());
    set(core(), "auto-get-default", QStringLiteral("enabled"));
    // The new default also reaches signals that are already wired, because changing it re-wires
    // the targets and makes the ports anew.
    EXPECT_TRUE(signal(QStringLiteral("d.t1"))->isAutoGetEnabled());
    // A get request asked for by the user goes out at once.
    EXPECT_TRUE(signal(QStringLiteral("d.t2"))->sendGetRequest());
    // No interval is set, so these bytes can only come from the request itself and not from a
    // poll.
    EXPECT_EQ(sent(), QByteArray("GET t2\n"));
}

// A new eol is taken into every receive expression at once.
TEST_F(CoreInProject, EolChangeRebuildsTheReceiveExpressions)
{
    ASSERT_TRUE(load(standardAttributes,
                     QStringLiteral(R"P(<target apply-to="{uint8:d\.t1}"><data receive="T=([0-9]+)" )P"
                                    R"P(var="{:value}" signal="{device.name:d}\{.name:t1}" set="{:value}"/></target>)P")));
    ASSERT_NE(data(0, 0), nullptr);
    receive("T=5\n");
    EXPECT_EQ(signal(QStringLiteral("d.t1"))->getValue().toUInt(), 5u);

    set(core(), "eol", QStringLiteral(";"));
    // The eol is part of the compiled expression, at its end. An expression kept from before would
    // go on waiting for the line feed and never match "T=6;".
    EXPECT_TRUE(data(0, 0)->getReceiveExpression().pattern().endsWith(QLatin1Char(';')));
    receive("T=6;");
    // A value other than the first 5, so a stale one cannot pass for a decoded one.
    EXPECT_EQ(signal(QStringLiteral("d.t1"))->getValue().toUInt(), 6u);
    // Nothing ended up in the default output: both telegrams were used up by the expression,
    // including their different line ends.
    EXPECT_EQ(undecoded(), QByteArray());
}

} // namespace

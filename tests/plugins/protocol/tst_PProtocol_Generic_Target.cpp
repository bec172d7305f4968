// Targets of the Generic core: which signals an apply-to list selects, how
// send templates are expanded for a signal, how a data child turns its
// receive, var, signal and set texts into bindings, and which children a
// target takes.
#include "GenericFixture.h"

#include "PProtocol_Generic_Core.h"
#include "PProtocol_Generic_PortIn.h"
#include "PProtocol_Generic_Target.h"
#include "PProtocol_Generic_TargetData.h"
#include "PProtocol_Generic_TargetGet.h"
#include "PProtocol_Generic_TargetSet.h"
#include "Plugin_Protocol_PortIn.h"
#include "Signal_PortIn.h"
#include "Version.h"

#include <QSet>

namespace {

// Most tests here load targets over a small signal list and then look at what the core built from
// them: the input port of a signal, the expanded template in its handler, or the bindings of a
// data child. Several go on to write a signal, request a get or feed a line, to show that the
// built objects also work. Loading does the wiring, so checks can follow it directly. In this
// first list, types and paths overlap on purpose: temp1 and temp2 differ in type, temp1 and speed
// only in name, and floats occur both inside a group and at the top.
const QString applyToSignals = QStringLiteral(R"(
  <signals>
    <var type="char" name="rx"/>
    <var type="char" name="tx"/>
    <var type="char" name="other"/>
    <var type="device" name="dev">
      <var type="uint8" name="temp1"/>
      <var type="uint8" name="tempX"/>
      <var type="uint16" name="temp2"/>
      <var type="uint8" name="speed"/>
    </var>
    <var type="group" name="data">
      <var type="uint8" name="x"/>
      <var type="float" name="y"/>
    </var>
    <var type="float" name="f"/>
  </signals>)");

// The value signals of applyToSignals.
const char* const valueSignals[] = {"dev.temp1", "dev.tempX", "dev.temp2", "dev.speed", "data.x", "data.y", "f"};

struct ApplyToCase
{
    const char* label;
    const char* applyTo;
    // Compared as an ordered list, so the paths must stand in the order of valueSignals, not in
    // the order of the filters.
    QStringList selected;
    // A critical message expected for every signal offered.
    const char* critical;
};

void PrintTo(const ApplyToCase& c, std::ostream* os)
{
    *os << c.label;
}

class ApplyTo : public GenericFixture, public ::testing::WithParamInterface<ApplyToCase>
{
};

// A target with a set child makes an encoder input port for every signal
// its apply-to list selects, and only for those.
TEST_P(ApplyTo, SelectsSignalsByTypeAndPath)
{
    const ApplyToCase& c = GetParam();
    // The filter is put into an XML attribute, so quotes, ampersands and angle brackets in it have
    // to be escaped to reach the target unchanged.
    ASSERT_TRUE(load(standardAttributes,
                     QStringLiteral(R"(<target apply-to="%1"><set send="{:value}"/></target>)")
                         .arg(QString::fromLatin1(c.applyTo).toHtmlEscaped()),
                     applyToSignals));
    QStringList selected;
    // The loop asks for every value signal, not just the expected ones, so a filter that selects
    // too much fails as well.
    for (const char* path : valueSignals)
        if (core()->getEncoderInputPort(signal(QString::fromLatin1(path))))
            selected << QString::fromLatin1(path);
    EXPECT_EQ(selected, c.selected);
    // The message may come once for each signal offered, so only its presence is checked. A case
    // without an expected message demands that no critical message appears at all.
    if (c.critical) {
        EXPECT_FALSE(messagesWith(QtCriticalMsg, QString::fromLatin1(c.critical)).isEmpty())
            << messages.texts().join('\n').toStdString();
    } else {
        EXPECT_TRUE(messages.texts(QtCriticalMsg).isEmpty()) << messages.texts().join('\n').toStdString();
    }
}

// In the first case temp1 and tempX pass the first filter, temp2 fails on its type and speed on
// its path, while data.y and f come in through {float}. An empty type before the colon accepts any
// type. A filter without braces selects nothing and raises no critical message, yet the filter
// after it still counts. The anchored case fails because "temp1" is only a part of "dev.temp1".
INSTANTIATE_TEST_SUITE_P(
    Target, ApplyTo,
    ::testing::Values(
        ApplyToCase{"TypeAndPathOrType", R"({uint8:dev\.temp.*}|{float})",
                    {"dev.temp1", "dev.tempX", "data.y", "f"}, nullptr},
        ApplyToCase{"AnyTypeBelowPath", R"({:data\..+})", {"data.x", "data.y"}, nullptr},
        ApplyToCase{"TypeOnly", R"({uint16})", {"dev.temp2"}, nullptr},
        // The path must match the whole scope path.
        ApplyToCase{"PathIsAnchored", R"({:temp1})", {}, nullptr},
        ApplyToCase{"FilterWithoutBraces", R"(uint8:dev.*|{float:f})", {"f"}, nullptr},
        ApplyToCase{"UnknownTypeLetsTheNextFilterDecide", R"({uint7:.*}|{uint8:dev\.speed})", {"dev.speed"},
                    "PProtocol_Generic_Core::isNameMatching(gen): unsuported type {uint7:.*}"}),
    [](const ::testing::TestParamInfo<ApplyToCase>& info) { return std::string(info.param.label); });

// A path that is no valid expression is reported once, when the target
// takes it, and selects nothing; Qt's own complaint about matching with a
// broken expression never shows.
TEST_F(GenericFixture, InvalidApplyToPathIsReportedOnceAndSelectsNothing)
{
    // The expression "dev\.(" opens a group that is never closed. The valid {float:f} behind it
    // shows that one broken filter does not disable the rest of the list.
    ASSERT_TRUE(load(standardAttributes,
                     QStringLiteral(R"P(<target apply-to="{uint8:dev\.(}|{float:f}"><set send="{:value}"/></target>)P"),
                     applyToSignals));
    // Several signals are offered to the target, so a report made during matching would show up
    // more than once.
    EXPECT_EQ(messagesWith(QtWarningMsg, QStringLiteral("apply-to filter '{uint8:dev\\.(}'")).size(), 1)
        << messages.texts().join('\n').toStdString();
    EXPECT_TRUE(messagesWith(QtWarningMsg, QStringLiteral("QRegularExpression")).isEmpty());
    EXPECT_EQ(core()->getEncoderInputPort(signal(QStringLiteral("dev.temp1"))), nullptr);
    EXPECT_NE(core()->getEncoderInputPort(signal(QStringLiteral("f"))), nullptr);
}

// The device has name "d" and title "dev", so a mix-up of the two properties is visible. The
// titles of loop and grow contain the key that reads them: replacing it in loop gives the same
// text again, while in grow each replacement adds one "a".
const QString templateSignals = QStringLiteral(R"(
  <signals>
    <var type="char" name="rx"/>
    <var type="char" name="tx"/>
    <var type="char" name="other"/>
    <var type="device" name="d" title="dev">
      <var type="uint8" name="t1" title="first"/>
      <var type="uint8" name="loop" title="{.title}"/>
      <var type="uint8" name="grow" title="a{.title}"/>
      <var type="register" name="r" data-size="16">
        <var type="bitfield" name="b" data-size="4" offset="4"/>
      </var>
    </var>
  </signals>)");

struct TemplateCase
{
    const char* label;
    const char* signal;
    const char* send;
    QByteArray expanded;
    // Null means that critical messages are not checked, unlike in ApplyToCase, where null demands
    // that there are none.
    const char* critical;
};

void PrintTo(const TemplateCase& c, std::ostream* os)
{
    *os << c.label;
}

class TemplateExpansion : public GenericFixture, public ::testing::WithParamInterface<TemplateCase>
{
};

// The set template a signal's port holds once the core has wired it.
TEST_P(TemplateExpansion, KeysBecomeSignalProperties)
{
    const TemplateCase& c = GetParam();
    ASSERT_TRUE(load(standardAttributes,
                     QStringLiteral(R"P(<target apply-to="{:d\..*}"><set send="%1"/></target>)P")
                         .arg(QString::fromLatin1(c.send).toHtmlEscaped()),
                     templateSignals));
    // The expanded template is read from the signal's port, so the target must have selected the
    // signal and the core must have wired it before there is anything to compare.
    Signal_PortIn* port = core()->getEncoderInputPort(signal(QString::fromLatin1(c.signal)));
    ASSERT_NE(port, nullptr);
    // The cast is not checked at run time. It relies on the generic core giving its ports this
    // handler type; the null check below cannot notice another type.
    auto* handler = static_cast<PProtocol_Generic_PortIn*>(port->getProtocolPort());
    ASSERT_NE(handler, nullptr);
    EXPECT_EQ(handler->getSetTemplate(), c.expanded);
    if (c.critical) {
        EXPECT_FALSE(messagesWith(QtCriticalMsg, QString::fromLatin1(c.critical)).isEmpty())
            << messages.texts().join('\n').toStdString();
    }
}

// Keys with a property are resolved when the core wires the signal, while {:value} and
// {:user-data} stay in the text until something is sent. A type before the dot finds the signal
// itself, as in {uint8.type}, or one above it: {device.name} gives "d" for d.t1. No group lies
// above d.t1, so {group.name} becomes the error mark, and the text around a failed key is kept. In
// the growing case 100 replacements leave 100 times "a" and one more key, which is then marked.
INSTANTIATE_TEST_SUITE_P(
    Target, TemplateExpansion,
    ::testing::Values(
        TemplateCase{"OwnAndAncestorName", "d.t1", "SET {device.name}.{.name}={:value}", "SET d.t1={:value}", nullptr},
        TemplateCase{"OtherProperties", "d.t1", "{device.title}/{.title}/{uint8.type}", "dev/first/uint8", nullptr},
        TemplateCase{"EscapesBecomeBytes", "d.t1", R"(T={:value}\r\n)", "T={:value}\r\n", nullptr},
        TemplateCase{"UserDataLeftForTheSendPath", "d.t1", "{:user-data}", "{:user-data}", nullptr},
        TemplateCase{"RegisterAboveBitfield", "d.r.b", "{register.name}.{.name}", "r.b", nullptr},
        TemplateCase{"UnknownProperty", "d.t1", "SET {.colour}={:value}", "SET {<ERROR>}={:value}",
                     "Protocol target property not found '.colour'"},
        TemplateCase{"NoSignalOfTheType", "d.t1", "{group.name}", "{<ERROR>}", "Protocol target not found for 'group'"},
        // A value that holds its own key stops after a bounded number of
        // replacements; what is left is marked.
        TemplateCase{"SelfReferenceIsBounded", "d.loop", "<{.title}>", "<{<ERROR>}>",
                     "still holds keys after 100 replacements"},
        TemplateCase{"GrowingSelfReferenceIsBounded", "d.grow", "{.title}",
                     QByteArray(100, 'a') + QByteArray("{<ERROR>}"), "still holds keys after 100 replacements"}),
    [](const ::testing::TestParamInfo<TemplateCase>& info) { return std::string(info.param.label); });

// The signal is named "1" so that the digits captured from a line such as "T1=77" are its name.
const QString bindingSignals = QStringLiteral(R"(
  <signals>
    <var type="char" name="rx"/>
    <var type="char" name="tx"/>
    <var type="char" name="other"/>
    <var type="group" name="sensors">
      <var type="uint8" name="1"/>
    </var>
  </signals>)");

QString dataElement(const QString& receive, const QString& var, const QString& signalPath, const QString& set)
{
    // The four texts are passed in one call, which replaces all markers in a single pass. With
    // chained calls, a text that itself held "%2" would be changed by the next one.
    return QStringLiteral(R"(<data receive="%1" var="%2" signal="%3" set="%4"/>)")
        .arg(receive.toHtmlEscaped(), var.toHtmlEscaped(), signalPath.toHtmlEscaped(), set.toHtmlEscaped());
}

TEST_F(GenericFixture, DataBuildsBindingsFromItsTexts)
{
    // The items of var stand for the capture groups in order: group 1, the digits, is the name and
    // group 2 is the value. The signal path fixes the group's name to "sensors" and leaves the
    // signal's own name to be taken from the line.
    ASSERT_TRUE(load(standardAttributes,
                     QStringLiteral(R"(<target apply-to="{:sensors\..*}">%1</target>)")
                         .arg(dataElement(QStringLiteral("T([0-9]+)=(.*)"), QStringLiteral("{.name},{:value}"),
                                          QStringLiteral("{group.name:sensors}\\{.name}"), QStringLiteral("{:value}"))),
                     bindingSignals));
    PProtocol_Generic_TargetData* item = data(0, 0);
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->isValid());
    // Groups count from 1, as in the expression, so the second item of var gives 2.
    EXPECT_EQ(item->getValueGroup(), 2);
    const QList<PProtocol_Generic_TargetData::Binding>& bindings = item->getBindings();
    ASSERT_EQ(bindings.size(), 2);
    // A group of -1 marks a binding whose value is fixed in the signal path. It takes nothing from
    // the line, and its text is already in value.
    EXPECT_EQ(bindings.at(0).group, -1);
    EXPECT_EQ(bindings.at(0).typeId, DataItem::TypeId_group);
    EXPECT_EQ(bindings.at(0).property, QStringLiteral("name"));
    EXPECT_EQ(bindings.at(0).value, QStringLiteral("sensors"));
    // This binding is the counterpart: it names a capture group and its value stays empty, because
    // the text is known only when a line arrives.
    EXPECT_EQ(bindings.at(1).group, 1);
    // The path item "{.name}" names no type, which is stored as type id 0.
    EXPECT_EQ(int(bindings.at(1).typeId), 0);
    EXPECT_EQ(bindings.at(1).property, QStringLiteral("name"));
    EXPECT_TRUE(bindings.at(1).value.isEmpty());
    EXPECT_TRUE(messages.contains(QtInfoMsg, QStringLiteral("[1]Computing parameters for target 'T([0-9]+)=(.*)')")));
    EXPECT_TRUE(messagesWith(QtWarningMsg, QStringLiteral("invalid target->data")).isEmpty());

    // The bindings fill the signal.
    receive("T1=77\n");
    EXPECT_EQ(signal(QStringLiteral("sensors.1"))->getValue().toUInt(), 77u);
    // A decoded line must not also turn up in default-receive.
    EXPECT_EQ(undecoded(), QByteArray());
}

// The receive expression is the same in all cases, so only the three texts here can make the data
// invalid.
struct InvalidDataCase
{
    const char* label;
    const char* var;
    const char* signalPath;
    const char* set;
};

void PrintTo(const InvalidDataCase& c, std::ostream* os)
{
    *os << c.label;
}

class InvalidData : public GenericFixture, public ::testing::WithParamInterface<InvalidDataCase>
{
};

// A data that cannot fill its signal is marked invalid, said so once, and
// consumes no line.
TEST_P(InvalidData, IsReportedAndDecodesNothing)
{
    const InvalidDataCase& c = GetParam();
    ASSERT_TRUE(load(standardAttributes,
                     QStringLiteral(R"(<target apply-to="{:sensors\..*}">%1</target>)")
                         .arg(dataElement(QStringLiteral("T([0-9]+)=(.*)"), QString::fromLatin1(c.var),
                                          QString::fromLatin1(c.signalPath), QString::fromLatin1(c.set))),
                     bindingSignals));
    // An invalid data is still kept as a child of its target; it is only marked.
    ASSERT_NE(data(0, 0), nullptr);
    EXPECT_FALSE(data(0, 0)->isValid());
    EXPECT_EQ(messagesWith(QtWarningMsg,
                           QStringLiteral("PProtocol_Generic_TargetData::importProperties: invalid target->data"))
                  .size(),
              1)
        << messages.texts().join('\n').toStdString();
    // The line does match the receive expression, so it stays undecoded only because the data is
    // invalid.
    receive("T1=77\n");
    EXPECT_EQ(undecoded(), QByteArray("T1=77\n"));
}

// In the first case group 2 has no item in var, so no group supplies the value. In the second the
// value is captured, but the set text "x" has no place for it. In the third the fixed group name
// still has its value, but that alone does not make the data valid.
INSTANTIATE_TEST_SUITE_P(
    Target, InvalidData,
    ::testing::Values(InvalidDataCase{"NoValueInVar", "{.name}", R"({group.name:sensors}\{.name})", "{:value}"},
                      InvalidDataCase{"NoValueInSet", "{.name},{:value}", R"({group.name:sensors}\{.name})", "x"},
                      // "{.title}" is neither in var nor fixed: dropped.
                      InvalidDataCase{"PathItemWithoutValue", "{.name},{:value}",
                                      R"({group.name:sensors}\{.title})", "{:value}"}),
    [](const ::testing::TestParamInfo<InvalidDataCase>& info) { return std::string(info.param.label); });

TEST_F(GenericFixture, TargetTakesOneGetOneSetAndAnyData)
{
    // The second get and the second set come after both first ones, so the checks below can tell
    // keeping the first from replacing it by the last.
    load(standardAttributes, QStringLiteral(R"(<target apply-to="{uint8}">
        <get send="G1"/><set send="S1"/><get send="G2"/><set send="S2"/>
        <data receive="a" var="{:value}" signal="{.name:t1}" set="{:value}" info="first"/>
        <data receive="b"/><data receive="c"/></target>)"));
    PProtocol_Generic_Target* parent = target(0);
    ASSERT_NE(parent, nullptr);
    ASSERT_NE(parent->getGet(), nullptr);
    ASSERT_NE(parent->getSet(), nullptr);
    EXPECT_EQ(parent->getGet()->getSend(), QStringLiteral("G1"));
    EXPECT_EQ(parent->getSet()->getSend(), QStringLiteral("S1"));
    EXPECT_EQ(parent->getData().size(), 3);
    // One get, one set and three data children: the refused duplicates are not left in the tree.
    EXPECT_EQ(parent->getTreeItemChildCount(), 5);
    // At least one message for each refused child, G2 and S2; further critical messages are
    // tolerated.
    EXPECT_GE(messages.texts(QtCriticalMsg).size(), 2);

    // Captions and groups as the browser shows them.
    EXPECT_EQ(parent->getCaptionText(), QStringLiteral("{uint8}"));
    EXPECT_EQ(parent->getObjectGroup(), QStringLiteral("Target"));
    EXPECT_EQ(parent->getGet()->getCaptionText(), QStringLiteral("G1"));
    EXPECT_EQ(parent->getSet()->getObjectGroup(), QStringLiteral("Set"));
    // The info text is added in parentheses only when the data has one; the next data has none and
    // shows its receive text alone.
    EXPECT_EQ(parent->getData().at(0)->getCaptionText(), QStringLiteral("a (first)"));
    EXPECT_EQ(parent->getData().at(1)->getCaptionText(), QStringLiteral("b"));
    EXPECT_EQ(parent->getData().at(1)->getObjectGroup(), QStringLiteral("Data"));

    const QString doc = parent->getChildPropertyDoc(Version(2, 38, 0));
    const int dataDoc = doc.indexOf(QStringLiteral("Target Data object"));
    const int setDoc = doc.indexOf(QStringLiteral("Target Set object"));
    const int getDoc = doc.indexOf(QStringLiteral("Target Get object"));
    // A missing heading gives -1. The check that the first is not negative also covers the other
    // two, since each must lie further on.
    EXPECT_TRUE(dataDoc >= 0 && dataDoc < setDoc && setDoc < getDoc) << doc.toStdString();
    EXPECT_TRUE(doc.contains(QStringLiteral("send-parent-value")));
}

// A signal that two targets with a set child select takes the first
// target's template; the second says the signal is taken.
TEST_F(GenericFixture, SecondSetTargetFindsTheSignalTaken)
{
    // No signal list is passed, so this relies on the fixture's default list having d.t1 and d.t2
    // as uint8 signals.
    ASSERT_TRUE(load(standardAttributes, QStringLiteral(R"P(
        <target apply-to="{uint8:d\.t1}"><set send="A={:value}\n"/></target>
        <target apply-to="{uint8}"><set send="B={:value}\n"/></target>)P")));
    // Exactly one warning: the second target also selects t2, but nobody has taken that one.
    EXPECT_EQ(messagesWith(QtWarningMsg,
                           QStringLiteral("PProtocol_Generic_Core::connectEncoderInput(gen): signal already used t1 "
                                          "for 'set'"))
                  .size(),
              1)
        << messages.texts().join('\n').toStdString();
    owner(QStringLiteral("d.t1")).write(3);
    owner(QStringLiteral("d.t2")).write(4);
    // Being refused for t1 does not stop the second target from serving t2. Had it replaced the
    // first, the first line would read "B=3".
    EXPECT_EQ(sent(), QByteArray("A=3\nB=4\n"));
}

// Editing a get or set template re-wires at once.
TEST_F(GenericFixture, EditedTemplatesTakeEffectAtOnce)
{
    // The raw string holds "\n" as two characters, and so do the edited texts with their doubled
    // backslash, so both go through the same escape handling.
    ASSERT_TRUE(load(standardAttributes, QStringLiteral(R"P(
        <target apply-to="{uint8:d\.t1}"><get send="G\n"/><set send="A={:value}\n"/></target>)P")));
    set(target(0)->getSet(), "send", QStringLiteral("B={:value}\\n"));
    set(target(0)->getGet(), "send", QStringLiteral("H\\n"));
    owner(QStringLiteral("d.t1")).write(5);
    // Taking the first entry needs a list that is not empty. The only get child here belongs to
    // d.t1, so its port is the one expected.
    core()->getAutoGetPorts().first()->getProtocolPort()->sendGetRequest();
    // Neither "A=" nor "G" may appear: the port that was wired at load must not go on using the
    // old templates.
    EXPECT_EQ(sent(), QByteArray("B=5\nH\n"));
}

} // namespace

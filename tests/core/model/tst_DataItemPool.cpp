// The signal pool (factory, wiring to the project handler, address look-up,
// XML round trip), match events, and the port owner without a widget.
#include "DataItemDevice.h"
#include "DataItemGroup.h"
#include "DataItemPool.h"
#include "DataItemRegister.h"
#include "DataItemUint16.h"
#include "DataItemUint8.h"
#include "LogCapture.h"
#include "MessageCapture.h"
#include "QtPrinters.h"
#include "QvXmlStore_Node.h"
#include "Signal_PortOwnerDummy.h"
#include "Signal_PortTyped.h"

#include <QDomDocument>
#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Import and export both get this one version, so a round trip compares text written and read
// under the same format rules.
const Version fileVersion(2, 38, 0);

// Stands in for the project handler: the members the pool connects to.
class ProjectHandler : public QObject
{
    Q_OBJECT

public:
    // Entries have the form "slot path" in the order the calls arrive. The path is read at the
    // moment of the call, so a signal that is renamed or moved first appears under its new path.
    // Tests clear the list between steps.
    QStringList calls;

public slots:
    void onMap(DataItem* dataItem) { calls << QStringLiteral("map ") + dataItem->getTreeItemScopePath(); }
    void onUpdateAutoConnect(DataItem* dataItem)
    {
        calls << QStringLiteral("autoConnect ") + dataItem->getTreeItemScopePath();
    }
    void onActionUpdated(DataItem* dataItem) { calls << QStringLiteral("action ") + dataItem->getTreeItemScopePath(); }

signals:
    // Nothing in this class emits these two. They fire when a pool has tied them to a signal's own
    // start and stop notifications, which the wiring test observes with spies.
    void startEditProperty(AbstractTreeItem* item);
    void stopEditProperty(AbstractTreeItem* item);
};

QString readFixture(const char* name)
{
    QFile file(QStringLiteral(KAVRIO_TEST_DATA_DIR "/signals/") + QString::fromLatin1(name));
    // The file is opened without text mode, so CRLF line breaks reach the comparison unchanged on
    // each platform. A failed open does not stop here: the function goes on and returns an empty
    // text, which load() then rejects.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return QString::fromUtf8(file.readAll());
}

// Reads a "signals" section into the pool as the project loader does.
void load(DataItemPool& pool, const QString& text)
{
    QDomDocument document;
    // ASSERT leaves load() and not the test that called it, so after malformed XML the caller
    // continues with a pool that received nothing.
    ASSERT_TRUE(document.setContent(text));
    const QDomElement section = document.documentElement();
    // The attributes of the section itself go in first, then its direct children in document
    // order. Deeper levels are left to importChildFromXmlX, which receives the whole node of a
    // child.
    pool.importProperties(section, fileVersion);
    for (QDomNode node = section.firstChild(); !node.isNull(); node = node.nextSibling())
        pool.importChildFromXmlX(node, fileVersion, -1);
}

QString save(DataItemPool& pool)
{
    // The caller owns the exported node tree, so it is held here until its text has been made.
    std::unique_ptr<QvXmlStore_Node> node(pool.exportToXmlX(fileVersion));
    // The result is compared character by character with the fixture, so the formatting arguments
    // are part of the expectation: other values would break the round-trip test without any data
    // being lost.
    return node->toString(true, 0, 4, true);
}

// The path joins names with dots, starting below the pool, as in "group.dev.ctrl". Several callers
// use the result without a null check, so the path must exist in the text they loaded.
DataItem* find(DataItemPool& pool, const char* path)
{
    QString text = QString::fromLatin1(path);
    return pool.findChildByPath(text);
}

// --- Factory and round trip -------------------------------------------------------------------

TEST(SignalPool, CreatesSignalsByTypeName)
{
    DataItemPool pool;
    QStringList types;
    for (const DataItem* type : pool.templates)
        types << type->getObjectType();
    // The comparison covers the order too. A new signal type has to be entered here at the
    // position it takes in the templates list.
    EXPECT_EQ(types, (QStringList{"bit", "char", "float", "sint8", "sint16", "sint32", "sint64", "uint8", "uint16",
                                  "uint32", "uint64", "bitfield", "register", "group", "device"}));
    EXPECT_EQ(pool.getElementName(), QStringLiteral("signals"));
    EXPECT_EQ(pool.getTreeItemUniqueId(), QStringLiteral("dataItemPool"));
    EXPECT_EQ(int(pool.typeId), 0x40000000);
    EXPECT_FALSE(pool.hasValue);
    EXPECT_TRUE(pool.isManaged());
    EXPECT_TRUE(pool.isTreeItemScopeRoot());
    EXPECT_TRUE(pool.acceptTreeItemChild(QStringLiteral("bitfield")));
    QStringList rows;
    // Disabled properties are passed over, so the expectation covers what the pool offers as
    // usable and not its full property list.
    for (const KavrioProperty* property : pool.getKavrioProperties())
        if (property->isEnabled())
            rows << property->getName();
    EXPECT_EQ(rows, QStringList{"user-data"});

    // Four children for four outcomes: a known type, the same type in capitals, a missing type,
    // and a plain text node that is no element.
    QDomDocument document;
    document.setContent(QStringLiteral("<x><var type=\"uint8\" name=\"a\"/><var type=\"UINT8\" name=\"b\"/>"
                                       "<var name=\"c\"/>text</x>"));
    const QDomNode good = document.documentElement().firstChild();
    MessageCapture messages;
    // createTreeItem hands over a free item that has not joined the pool, so the test has to
    // delete it.
    std::unique_ptr<AbstractTreeItem> created(pool.createTreeItem(good));
    ASSERT_TRUE(dynamic_cast<DataItemUint8*>(created.get()));
    EXPECT_EQ(created->getTreeItemUniqueId(), QString()); // the name comes with the properties
    // Type names are case-sensitive: "uint8" is known and "UINT8" is not.
    EXPECT_EQ(pool.createTreeItem(good.nextSibling()), nullptr);
    EXPECT_EQ(pool.createTreeItem(good.nextSibling().nextSibling()), nullptr);
    EXPECT_EQ(pool.createTreeItem(document.documentElement().lastChild()), nullptr);
    // Three calls returned null but only two messages are expected. The text node is passed over
    // silently, while a wrong type and a missing type get different messages.
    EXPECT_EQ(messages.texts(QtCriticalMsg), (QStringList{"Signal of type 'UINT8' with name 'b' unknown.",
                                                          "Can't create signal item with tag 'var'"}));
}

// Comparing the text alone would miss a value that is read wrongly and written back the same way.
// The test therefore also checks the loaded values, then loads the saved text into a second pool.
TEST(SignalPool, ASignalSectionRoundTripsToIdenticalXml)
{
    // The section element as the workbench writes it (CRLF line breaks).
    const QString fixture = readFixture("roundtrip.xml");
    DataItemPool pool;
    MessageCapture messages;
    load(pool, fixture);
    // The complaint does not cost the action: "{script:bad name}" is still in the list of u8
    // further down, and dropping it would make the saved text differ from the fixture.
    EXPECT_EQ(messages.texts(QtCriticalMsg), QStringList{"SCRIPT file not valid '{script:bad name}'"});
    EXPECT_EQ(save(pool), fixture);

    // What was read is what the file says.
    QList<DataItem*> all;
    pool.allChilds(all);
    EXPECT_EQ(all.size(), 19);
    EXPECT_EQ(pool.userData, QVariant(QStringLiteral("pool note")));
    DataItem* ctrl = find(pool, "group.dev.ctrl");
    ASSERT_TRUE(ctrl);
    EXPECT_EQ(ctrl->getDefault(), QVariant(qulonglong(0xABCD)));
    EXPECT_EQ(ctrl->address(), 0x1010u);
    EXPECT_EQ(find(pool, "u8")->title, QStringLiteral("Mode & state"));
    // The smallest 64-bit value is the edge case for parsing: its magnitude, 9223372036854775808,
    // is one more than the largest qint64, so reading the digits first and negating afterwards
    // would overflow.
    EXPECT_EQ(find(pool, "s64")->getDefault(), QVariant(qlonglong(std::numeric_limits<qint64>::min())));
    // Two actions on the same value are listed as two entries, each repeating the value.
    EXPECT_EQ(find(pool, "flag")->matchEventList(), QStringLiteral("1 => {reset.gui}<br/>1 => {show.connection.ui}"));
    EXPECT_EQ(find(pool, "u8")->matchEventList(),
              QStringLiteral("1 => {script:demo.script}<br/>2 => {guiById:led.*:color=\"red\"}<br/>"
                             "3 => {script:bad name}"));

    // And the file written from it reads back to the same file again.
    DataItemPool again;
    load(again, save(pool));
    EXPECT_EQ(save(again), fixture);
}

TEST(SignalPool, BadEntriesAreReportedAndSkippedWhileTheRestLoads)
{
    DataItemPool pool;
    MessageCapture messages;
    // The faults are an unknown type (b), a name used twice (a), an offset that is no number and a
    // malformed action (both c), and a missing type (d). The rejected b and second a have children
    // named "lost", which must go with them.
    load(pool, QStringLiteral("<signals>"
                              "<var name=\"a\" type=\"uint8\" offset=\"1\"/>"
                              "<var name=\"b\" type=\"UINT8\" offset=\"2\"><var name=\"lost\" type=\"bit\"/></var>"
                              "<var name=\"a\" type=\"uint16\" offset=\"3\"><var name=\"lost\" type=\"bit\"/></var>"
                              "<var name=\"c\" type=\"uint8\" offset=\"0xZZ\" enum=\"true\">"
                              "<option data=\"1\" matchEvent=\"{guiById:noColon=1}\"/></var>"
                              "<var name=\"d\"/>"
                              "<var name=\"e\" type=\"group\" offset=\"0x100\"><var name=\"e1\" type=\"sint8\"/></var>"
                              "</signals>"));
    QStringList names;
    for (DataItem* child : pool.childSignals)
        names << child->name;
    // The pool keeps document order, and the first signal with a name wins. The next two checks
    // confirm this: the remaining "a" is the uint8 at offset 1, not the uint16 at offset 3.
    EXPECT_EQ(names, (QStringList{"a", "c", "e"}));
    EXPECT_TRUE(dynamic_cast<DataItemUint8*>(pool.childSignals.at(0)));
    EXPECT_EQ(pool.childSignals.at(0)->offset, 1u);
    EXPECT_EQ(pool.childSignals.at(2)->offset, 0x100u);
    EXPECT_EQ(pool.childSignals.at(2)->getTreeItemChildCount(), 1);

    const QStringList critical = messages.texts(QtCriticalMsg);
    // These checks look for single messages, so their order and any further messages are left
    // open.
    EXPECT_TRUE(critical.contains(QStringLiteral("Signal of type 'UINT8' with name 'b' unknown.")));
    EXPECT_TRUE(critical.contains(QStringLiteral("A signal with the same name already exists (a)")));
    EXPECT_TRUE(critical.contains(QStringLiteral("matchEvent:Syntax error at line '{guiById:noColon=1}'")));
    EXPECT_TRUE(critical.contains(QStringLiteral("Can't create signal item with tag 'var'")));
    // A bad offset is just a warning, because the signal stays in the pool with offset 0. The
    // faults that cost a signal are reported as critical.
    EXPECT_TRUE(messages.contains(QtWarningMsg, QStringLiteral("Offset '0xZZ' of signal 'c' is not a number, 0 is used")));

    // The malformed action is kept, shown, and fires nothing.
    DataItem* c = pool.childSignals.at(1);
    EXPECT_EQ(c->matchEventList(), QStringLiteral("1 => {guiById:noColon=1}"));
    QSignalSpy guiById(c, &DataItem::matchEventGuiById);
    c->checkMatchEvent(1);
    EXPECT_EQ(guiById.size(), 0);
}

// --- Wiring to the project handler -------------------------------------------------------------

TEST(SignalPool, WiresEverySignalToTheHandlerOnce)
{
    // The handler is declared before the pool and so is destroyed after it. The pool's receiver
    // pointer stays valid for the pool's whole life.
    ProjectHandler handler;
    DataItemPool pool;
    // The receiver has to be set before loading, because the map calls are made during the import.
    // Set later, it would miss them.
    pool.receiver = &handler;
    load(pool, QStringLiteral("<signals><var name=\"g\" type=\"group\"><var name=\"x\" type=\"uint8\"/></var>"
                              "</signals>"));
    // Each signal is mapped when its name arrives.
    EXPECT_EQ(handler.calls, (QStringList{"map g", "map g.x"}));
    handler.calls.clear();

    DataItem* x = find(pool, "g.x");
    // The signal was already wired during loading. If these two extra calls added connections, the
    // changes below would be recorded two or three times.
    pool.configureTreeItem(x);
    pool.configureTreeItem(x);
    x->setKavrioProperty(QStringLiteral("access"), QStringLiteral("read-only"));
    x->setMatchEvent(1, QStringLiteral("{reset.gui}"));
    x->setKavrioProperty(QStringLiteral("name"), QStringLiteral("y"));
    // One entry for each of the three changes shows that no connection is doubled. The rename is
    // reported as "g.y", so the new name is in place before the handler is called.
    EXPECT_EQ(handler.calls, (QStringList{"autoConnect g.x", "action g.x", "map g.y"}));

    QSignalSpy started(&handler, &ProjectHandler::startEditProperty);
    QSignalSpy stopped(&handler, &ProjectHandler::stopEditProperty);
    x->notifyStartEditProperty();
    x->notifyStopEditProperty();
    ASSERT_EQ(started.size(), 1);
    EXPECT_EQ(started.at(0).at(0).value<AbstractTreeItem*>(), x);
    EXPECT_EQ(stopped.size(), 1);

    // Leaving the tree cuts the signal's connections; joining again makes them anew.
    handler.calls.clear();
    // The group is fetched while x is still its child, so that its child count can be checked
    // after the move.
    DataItem* g = find(pool, "g");
    ASSERT_TRUE(x->setTreeItemParent(&pool, -1));
    EXPECT_EQ(x->getTreeItemScopePath(), QStringLiteral("y"));
    x->setKavrioProperty(QStringLiteral("name"), QStringLiteral("z"));
    // "action g.y" carries the old path, so it was sent before x left the group. The move produces
    // no map call of its own. The rename afterwards gives exactly one, which shows the new
    // connection exists once.
    EXPECT_EQ(handler.calls, (QStringList{"action g.y", "map z"}));
    EXPECT_EQ(g->getTreeItemChildCount(), 0);
}

// --- Address look-up --------------------------------------------------------------------------

struct AddressCase
{
    unsigned int address;
    const char* found; // path, or null
};

class SignalPoolAddress : public ::testing::TestWithParam<AddressCase>
{
};

// leaf1@0x10; dev@0x1000 [r@0x1000 {f}, v@0x1008, inner(group)@0x20 [w@0x1024]];
// grp@0x200 [zero@0x200]; late@0x200; far@0x2000; dev2@0x3000 [a@0x3000, b@0x3004, c@0x3004]
TEST_P(SignalPoolAddress, FindsTheFirstLeafAtTheAddress)
{
    DataItemPool pool;
    // The offset of "huge" is 2 to the power of 32. Cut to 32 bits it would become 0, and the
    // table's look-up of address 0x0, which expects nothing, would find it.
    load(pool, QStringLiteral(
                   "<signals>"
                   "<var name=\"leaf1\" type=\"uint8\" offset=\"0x10\"/>"
                   "<var name=\"dev\" type=\"device\" offset=\"0x1000\">"
                   "  <var name=\"r\" type=\"register\" data-size=\"8\" offset=\"0\">"
                   "    <var name=\"f\" type=\"bitfield\" data-size=\"4\" offset=\"0\"/></var>"
                   "  <var name=\"v\" type=\"uint16\" offset=\"8\"/>"
                   "  <var name=\"inner\" type=\"group\" offset=\"0x20\"><var name=\"w\" type=\"uint8\" offset=\"4\"/>"
                   "  </var></var>"
                   "<var name=\"grp\" type=\"group\" offset=\"0x200\"><var name=\"zero\" type=\"uint8\" offset=\"0\"/>"
                   "</var>"
                   "<var name=\"late\" type=\"uint8\" offset=\"0x200\"/>"
                   "<var name=\"far\" type=\"float\" offset=\"0x2000\"/>"
                   "<var name=\"dev2\" type=\"device\" offset=\"0x3000\">"
                   "  <var name=\"a\" type=\"uint8\" offset=\"0\"/><var name=\"b\" type=\"uint8\" offset=\"4\"/>"
                   "  <var name=\"c\" type=\"uint8\" offset=\"4\"/></var>"
                   "<var name=\"huge\" type=\"uint8\" offset=\"0x100000000\"/>"
                   "</signals>"));
    const AddressCase& c = GetParam();
    DataItem* result = pool.findByAddress(c.address);
    if (!c.found) {
        // The streamed text is evaluated only when the check fails, which means when result is not
        // null, so the dereference cannot hit a null pointer.
        EXPECT_EQ(result, nullptr) << result->getTreeItemScopePath().toStdString();
        return;
    }
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->getTreeItemScopePath(), QString::fromLatin1(c.found));
}

// Where leaves share an address, the earlier one wins: b and c both lie at 0x3000 + 4 = 0x3004,
// and b is returned. The last address of a device still belongs to it, as 0x1000 + 0x20 + 4 =
// 0x1024 shows by finding w.
INSTANTIATE_TEST_SUITE_P(
    Table, SignalPoolAddress,
    ::testing::Values(AddressCase{0x10, "leaf1"},
                      // The register, never its bitfield, although both sit at 0x1000.
                      AddressCase{0x1000, "dev.r"}, AddressCase{0x1008, "dev.v"},
                      // Below the device's last address (its furthest child) it answers alone.
                      AddressCase{0x1004, nullptr}, AddressCase{0x1024, "dev.inner.w"},
                      // A group whose only child sits at offset 0 has the last address 0,
                      // so it never covers its own address: the later leaf is found.
                      AddressCase{0x200, "late"}, AddressCase{0x2000, "far"},
                      AddressCase{0x3004, "dev2.b"}, AddressCase{0x3000, "dev2.a"},
                      // Outside any device, past every leaf.
                      AddressCase{0x5000, nullptr}, AddressCase{0x0, nullptr}));

// --- Match events -----------------------------------------------------------------------------

struct MatchCase
{
    // The label becomes part of the test name, so it must be unique in the table and consist of
    // letters, digits and underscores.
    const char* label;
    const char* actions;
    QStringList fired; // "reset", "ui", "script:<path>", "gui:<pattern>|<property>|<value>"
    // Null means that setting the actions must log no critical message at all.
    const char* critical;
};

class SignalMatchEvents : public ::testing::TestWithParam<MatchCase>
{
};

// The actions are attached to the value 3. The signal has no pool or handler here, so the lambdas
// below are what receives its events.
TEST_P(SignalMatchEvents, FireTheirSignalOnTheMatchingValueOnly)
{
    const MatchCase& c = GetParam();
    DataItemUint8 signal;
    MessageCapture messages;
    signal.setMatchEvent(3, QString::fromUtf8(c.actions));
    // Syntax is checked when the actions are set, not when they fire, so the message must be there
    // before any value is written.
    EXPECT_EQ(messages.texts(QtCriticalMsg),
              c.critical ? QStringList{QString::fromUtf8(c.critical)} : QStringList());

    QStringList fired;
    // These connections call the lambdas directly on this thread, so the list is complete as soon
    // as setValue returns.
    QObject::connect(&signal, &DataItem::matchEventResetGui, [&] { fired << QStringLiteral("reset"); });
    QObject::connect(&signal, &DataItem::matchEventShowConnectionUi, [&] { fired << QStringLiteral("ui"); });
    QObject::connect(&signal, &DataItem::matchEventScript,
                     [&](QString path) { fired << QStringLiteral("script:") + path; });
    QObject::connect(&signal, &DataItem::matchEventGuiById, [&](QString pattern, QString property, QString value) {
        fired << QStringLiteral("gui:%1|%2|%3").arg(pattern, property, value);
    });

    // Written through a port, as every value arrives.
    Signal_PortOwnerDummy writer(QStringLiteral("writer"));
    ASSERT_TRUE(writer.connectOutput(&signal));
    // 4 is not the value the actions wait for. Had it fired, the extra entries would show in the
    // comparison after the next write.
    writer.outPort()->setValue(QStringLiteral("4"));
    writer.outPort()->setValue(QStringLiteral("259")); // 3 in the signal's 8 bits
    EXPECT_EQ(fired, c.fired);
    fired.clear();
    // The signal already holds 3 from the write before. The same value arriving as a raw byte must
    // not fire the actions again.
    writer.outPort()->setValue(QByteArray("\x03", 1));
    EXPECT_TRUE(fired.isEmpty());
    // An owner destroyed while still connected logs an error, so the writer is released before it
    // goes out of scope.
    writer.disconnectOutput(&signal);
}

// The last colon separates pattern from assignment: "tab:page1:visible=true" gives the pattern
// "^tab:page1$", property "visible" and value "true". In guiByIdLineEnds the backslashes are
// literal characters: the sequences \r\n and \r each become one line break, while a lone \n stays
// as two characters. An unknown expression is skipped without a message and the next one still
// fires. A second equals sign or an empty value is a syntax error.
INSTANTIATE_TEST_SUITE_P(
    Grammar, SignalMatchEvents,
    ::testing::Values(
        MatchCase{"resetThenUi", "{reset.gui}|{show.connection.ui}", {"reset", "ui"}, nullptr},
        MatchCase{"wordsAround", "now {reset.gui} please", {"reset"}, nullptr},
        MatchCase{"script", "{script:demo.script}", {"script:demo.script"}, nullptr},
        MatchCase{"scriptWithBlank", "{script:my demo.script}", {}, "SCRIPT file not valid '{script:my demo.script}'"},
        MatchCase{"guiById", "{guiById:led1:color=\"red\"}", {"gui:^led1$|color|red"}, nullptr},
        MatchCase{"guiByIdTrimmed", "{guiById: led1:color = on }", {"gui:^led1$|color|on"}, nullptr},
        MatchCase{"guiByIdLastColon", "{guiById:tab:page1:visible=true}", {"gui:^tab:page1$|visible|true"}, nullptr},
        MatchCase{"guiByIdLineEnds", "{guiById:txt:text=a\\r\\nb\\rc\\nd}", {"gui:^txt$|text|a\nb\nc\\nd"}, nullptr},
        // A real line break inside the braces belongs to the expression.
        MatchCase{"guiByIdRealLineBreak", "{guiById:txt:text=a\nb}", {"gui:^txt$|text|a\nb"}, nullptr},
        MatchCase{"guiByIdEqualsInValue", "{guiById:x:text=a=b}", {}, "matchEvent:Syntax error at line '{guiById:x:text=a=b}'"},
        MatchCase{"guiByIdEmptyValue", "{guiById:x:text=}", {}, "matchEvent:Syntax error at line '{guiById:x:text=}'"},
        MatchCase{"guiByIdNoColon", "{guiById:x=1}", {}, "matchEvent:Syntax error at line '{guiById:x=1}'"},
        MatchCase{"unknownExpression", "{open.door}|{reset.gui}", {"reset"}, nullptr},
        MatchCase{"noBraces", "reset.gui", {}, nullptr}),
    [](const ::testing::TestParamInfo<MatchCase>& info) { return std::string(info.param.label); });

TEST(SignalMatchEventTable, ChangesAreReportedAndListedInValueOrder)
{
    DataItemUint8 signal;
    QSignalSpy updated(&signal, &DataItem::actionUpdated);
    // 10 is set before 2 on purpose. The list must come out in numeric order, where both insertion
    // order and text order would put 10 first.
    signal.setMatchEvent(10, QStringLiteral("{reset.gui}"));
    signal.setMatchEvent(2, QStringLiteral("{script:a.script}|{show.connection.ui}"));
    EXPECT_EQ(updated.size(), 2);
    EXPECT_EQ(signal.matchEventList(),
              QStringLiteral("2 => {script:a.script}<br/>2 => {show.connection.ui}<br/>10 => {reset.gui}"));
    EXPECT_TRUE(signal.getState().contains(QStringLiteral("<h3>Match events</h3>2 => {script:a.script}")));

    // Setting replaces, an empty text leaves the actions and says nothing.
    signal.setMatchEvent(2, QStringLiteral("{reset.gui}"));
    signal.setMatchEvent(2, QString());
    // Of the two calls above, the replacement counts as a change and the empty text does not, so
    // the count rises from 2 to 3.
    EXPECT_EQ(updated.size(), 3);
    EXPECT_EQ(signal.matchEventList(), QStringLiteral("2 => {reset.gui}<br/>10 => {reset.gui}"));

    // No actions exist for 7, so nothing changes and nothing is reported.
    signal.unsetMatchEvent(7);
    EXPECT_EQ(updated.size(), 3);
    signal.unsetMatchEvent(2);
    EXPECT_EQ(updated.size(), 4);
    signal.unsetMatchEvents();
    signal.unsetMatchEvents();
    // The first call removes the remaining entry for 10 and reports it. The second finds an empty
    // table and stays silent.
    EXPECT_EQ(updated.size(), 5);
    EXPECT_EQ(signal.matchEventList(), QString());
}

// The receiver runs inside checkMatchEvent, while the actions of the value are still being worked
// through. Clearing the table at that point must also stop the second action, so the loop must not
// rely on entries that may be gone.
TEST(SignalMatchEventTable, AReceiverMayChangeTheTableWhileItFires)
{
    DataItemUint8 signal;
    signal.setMatchEvent(1, QStringLiteral("{reset.gui}|{show.connection.ui}"));
    int shown = 0;
    QObject::connect(&signal, &DataItem::matchEventResetGui, [&] { signal.unsetMatchEvents(); });
    QObject::connect(&signal, &DataItem::matchEventShowConnectionUi, [&] { ++shown; });
    signal.checkMatchEvent(1);
    EXPECT_EQ(shown, 0);
    EXPECT_EQ(signal.matchEventList(), QString());
}

// --- Port owner without a widget ---------------------------------------------------------------

TEST(SignalPortOwnerDummy, ConnectsThroughTheSignalsOwnPortType)
{
    DataItemUint16 signal;
    Signal_PortOwnerDummy script(QStringLiteral("script"));
    // Before any signal is connected the owner already has ports of the char type, so inPort() and
    // outPort() can be used from the start.
    EXPECT_TRUE(dynamic_cast<Signal_PortInChar*>(script.inPort()));
    EXPECT_TRUE(dynamic_cast<Signal_PortOutChar*>(script.outPort()));
    EXPECT_FALSE(script.isEcho());
    EXPECT_EQ(script.updateRule, Signal_PortOwner::UpdateRule_noAutoUpdate);
    // Connecting to null counts as success: there is nothing to connect.
    EXPECT_TRUE(script.connectInput(nullptr));

    ASSERT_TRUE(script.connectOutput(&signal));
    // Connecting again to the same signal succeeds but must not enter a second port, which the
    // count of one below confirms.
    ASSERT_TRUE(script.connectOutput(&signal));
    EXPECT_EQ(signal.producerPorts.size(), 1);
    // The connection has exchanged the char port for one of the signal's type. A port pointer
    // fetched before connecting may be out of date, so the test asks outPort() anew each time.
    EXPECT_TRUE(dynamic_cast<Signal_PortOutUint16*>(script.outPort()));
    // Text with the prefix 0x is read as hexadecimal, so the signal receives 16.
    script.outPort()->setValue(QStringLiteral("0x10"));
    EXPECT_EQ(signal.getValue(), QVariant(16));

    // Reading: the latest value waits until it is taken.
    Signal_PortOwnerDummy reader(QStringLiteral("reader"));
    ASSERT_TRUE(reader.connectInput(&signal));
    // The reader does not queue: 6 replaces 5 before it is fetched. The first getValue() takes the
    // 6 and returns true, the second finds nothing new and returns false.
    script.outPort()->setValue(QStringLiteral("5"));
    script.outPort()->setValue(QStringLiteral("6"));
    ASSERT_TRUE(reader.inPort()->getValue());
    EXPECT_EQ(reader.inPort()->value.value(), 6u);
    EXPECT_FALSE(reader.inPort()->getValue());
    // Directions are named from the signal's side: the script's output port is listed under "In"
    // and the reader's input port under "Out".
    EXPECT_EQ(signal.portList(), QStringLiteral("In: script<br/>Out: reader"));

    // Null stands for whatever signal the port is connected to, as the empty port list afterwards
    // shows.
    EXPECT_TRUE(script.disconnectOutput(nullptr));
    EXPECT_TRUE(reader.disconnectInput(nullptr));
    EXPECT_EQ(signal.portList(), QString());
}

// A group offers no port of its own type, so connecting must fail. The owner must still be left
// with working char ports instead of null pointers.
TEST(SignalPortOwnerDummy, ContainersKeepTheCharPortAndSaySo)
{
    DataItemGroup group;
    Signal_PortOwnerDummy script(QStringLiteral("script"));
    LogCapture log;
    EXPECT_FALSE(script.connectInput(&group));
    EXPECT_FALSE(script.connectOutput(&group));
    EXPECT_TRUE(dynamic_cast<Signal_PortInChar*>(script.inPort()));
    EXPECT_TRUE(dynamic_cast<Signal_PortOutChar*>(script.outPort()));
    // The messages are logged with the debug type although their text says ERROR, so a filter on
    // the log type has to look there.
    EXPECT_EQ(log.texts(QvLog_Interface::Type_debug),
              (QStringList{"Signal_PortOwnerDummy::connectInput(script): ERROR can't create connection",
                           "Signal_PortOwnerDummy::connectOutput(script): ERROR can't create connection"}));
}

TEST(SignalPortOwnerDummy, AFailedDisconnectIsNotReportedAsSuccess)
{
    DataItemUint8 first;
    DataItemUint8 second;
    Signal_PortOwnerDummy script(QStringLiteral("script"));
    ASSERT_TRUE(script.connectInput(&first));
    // Somebody took the port out of the list: it cannot be disconnected.
    first.consumerPorts.clear();
    // Connecting to another signal first has to release the old one. That step fails here, so the
    // whole call fails and the second signal must not receive the port, which would otherwise
    // belong to two signals.
    EXPECT_FALSE(script.connectInput(&second));
    EXPECT_TRUE(second.consumerPorts.isEmpty());
    // The port is put back so that the regular disconnect works and the owner is not destroyed
    // while connected.
    first.consumerPorts.append(script.inPort());
    EXPECT_TRUE(script.disconnectInput(&first));
}

TEST(SignalPortOwnerDummy, DeletedWhileConnectedItSaysSoAndLeavesNothingBehind)
{
    // The signal lives outside the inner block and so outlives the owner, which allows its port
    // lists to be examined after the owner is gone.
    DataItemUint8 signal;
    LogCapture log;
    {
        Signal_PortOwnerDummy script(QStringLiteral("script"));
        script.connectInput(&signal);
        script.connectOutput(&signal);
    }
    EXPECT_TRUE(log.contains(
        QStringLiteral("Signal_PortOwnerDummy(script)::~Signal_PortOwnerDummy(): ERROR IN expected to be disconnected")));
    EXPECT_TRUE(log.contains(QStringLiteral(
        "Signal_PortOwnerDummy(script)::~Signal_PortOwnerDummy(): ERROR OUT expected to be disconnected")));
    // The destructor complains but still takes its ports out of both lists. Otherwise the signal
    // would keep pointers to deleted ports and use them on the next write.
    EXPECT_TRUE(signal.producerPorts.isEmpty());
    EXPECT_TRUE(signal.consumerPorts.isEmpty());

    // A signal renamed under a connected owner disconnects it.
    Signal_PortOwnerDummy script(QStringLiteral("script"));
    script.connectOutput(&signal);
    signal.setKavrioProperty(QStringLiteral("name"), QStringLiteral("renamed"));
    // The port object itself remains after the rename. It has merely lost its signal, so the owner
    // can be connected again.
    EXPECT_EQ(script.outPort()->getSignal(), nullptr);
}

} // namespace

#include "tst_DataItemPool.moc"

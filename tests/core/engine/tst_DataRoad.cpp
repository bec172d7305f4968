// The data road end to end, headless, through the loopback plug-in: a
// project-shaped file with "signals" and "interface" loads; a signal written
// as a script would goes out in a tx frame, comes back into an rx message and
// reaches a recording owner of another signal.
#include "ComInterface.h"
#include "DataItemPool.h"
#include "DataRoadFixtures.h"
#include "LogCapture.h"
#include "MessageCapture.h"
#include "Signal_PortOwnerDummy.h"
#include "TreeItemGeneric.h"

#include <QCoreApplication>
#include <QDomDocument>
#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

const Version fileVersion(2, 38, 0);

// Stands in for the project handler: the scope root of a project that makes
// the "signals" and "interface" sections, hands the pool to the interface and
// connects every new signal to the interface's data handler.
class ProjectRoot : public TreeItemGeneric
{
    Q_OBJECT

public:
    ProjectRoot()
        : TreeItemGeneric(QStringLiteral("root"), QStringLiteral("root"), true)
    {
        uniqueId = QStringLiteral("root");
        setTreeItemScopeRoot(true);
    }
    ~ProjectRoot() override { deleteTreeItemChilds(); }

    AbstractTreeItem* createTreeItem(QDomNode node) override
    {
        const QString tag = node.toElement().tagName();
        if (tag == QLatin1String("signals"))
            return new DataItemPool();
        if (tag == QLatin1String("interface"))
            return new ComInterface();
        return nullptr;
    }
    AbstractTreeItem* createInstance() override { return nullptr; }
    QString getObjectGroup() override { return QString(); }

    void configureTreeItem(AbstractTreeItem* child) override
    {
        if (auto* signalRoot = dynamic_cast<DataItemPool*>(child)) {
            signalRoot->receiver = this;
            pool = signalRoot;
        } else if (auto* interface = dynamic_cast<ComInterface*>(child)) {
            interface->setProjectHandler(this);
            interface->setDataItemPool(pool);
            interface->createComUi(nullptr);
            comInterface = interface;
        }
    }
    void unconfigureTreeItem(AbstractTreeItem* child) override
    {
        if (child == pool)
            pool = nullptr;
        if (child == comInterface)
            comInterface = nullptr;
    }

    bool load(const QString& text)
    {
        QDomDocument document;
        if (!document.setContent(text))
            return false;
        for (QDomNode node = document.documentElement().firstChild(); !node.isNull(); node = node.nextSibling())
            if (node.isElement() && !importChildFromXmlX(node, fileVersion, -1))
                return false;
        return true;
    }

    DataItem* signal(const QString& path) const
    {
        return pool ? pool->findTreeItemByShortId(path) : nullptr;
    }
    DataMessageHandler* handler() const
    {
        return comInterface ? dynamic_cast<DataMessageHandler*>(comInterface->getDataHandler()) : nullptr;
    }

    DataItemPool* pool = nullptr;
    ComInterface* comInterface = nullptr;

public slots:
    void onMap(DataItem* signal)
    {
        if (comInterface && comInterface->getDataHandler())
            comInterface->getDataHandler()->mapSignal(signal);
    }
    void onUpdateAutoConnect(DataItem*) {}
    void onActionUpdated(DataItem*) {}
};

bool waitFor(const std::function<bool()>& done, int milliseconds = 2000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > milliseconds)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}

void runFor(int milliseconds)
{
    waitFor([] { return false; }, milliseconds);
}

// Writes a signal the way the script executor does.
class ScriptWriter
{
public:
    explicit ScriptWriter(DataItem* signal)
        : owner(QStringLiteral("script"))
    {
        connected = owner.connectOutput(signal);
    }
    ~ScriptWriter() { owner.disconnectOutput(nullptr); }
    void write(const QString& text) { owner.outPort()->setValue(text); }

    Signal_PortOwnerDummy owner;
    bool connected = false;
};

const QString signalsSection = QStringLiteral(R"(
  <signals>
    <var name="grp" type="group">
      <var name="speed" type="uint16"/>
      <var name="flags" type="uint8"/>
    </var>
    <var name="speedBack" type="uint16"/>
    <var name="flagsBack" type="uint8"/>
    <var name="trigger" type="uint8"/>
    <var name="triggerBack" type="uint8"/>
  </signals>)");

// The loopback port answers every frame under its identifier + 0x10.
const QString frameInterface = QStringLiteral(R"(
  <interface>
    <port plugin="PCom_Loopback::loopbackId" connect="true" reply-id-offset="16"/>
    <messages>
      <message id="0x100" dir="tx" interval="0.005" length="3">
        <field name="grp.speed" bit-pos="0"/>
        <field name="grp.flags" bit-pos="16"/>
      </message>
      <message id="0x110" dir="rx">
        <field name="speedBack" bit-pos="0"/>
        <field name="flagsBack" bit-pos="16"/>
      </message>
      <message id="0x200" dir="tx" interval="0.002" length="1" send-on-new-data="true">
        <field name="trigger" bit-pos="0"/>
      </message>
      <message id="0x210" dir="rx">
        <field name="triggerBack" bit-pos="0"/>
      </message>
    </messages>
  </interface>)");

class DataRoadFrames : public ::testing::TestWithParam<bool>
{
protected:
    void TearDown() override
    {
        project.reset();
        PluginManager::unloadAll();
    }

    std::unique_ptr<ProjectRoot> project = std::make_unique<ProjectRoot>();
};

// Signals before or after the interface: the fields find their signals
// either way (by name when a field is read, by the signal's map when a
// signal is read).
TEST_P(DataRoadFrames, SignalGoesOutAndComesBackThroughTheLoopback)
{
    const bool signalsFirst = GetParam();
    LogCapture log;
    MessageCapture messages;
    ASSERT_TRUE(project->load(QStringLiteral("<root>%1%2</root>")
                                  .arg(signalsFirst ? signalsSection : frameInterface,
                                       signalsFirst ? frameInterface : signalsSection)));
    DataMessageHandler* handler = project->handler();
    ASSERT_NE(handler, nullptr);
    Plugin_Com_Port* port = project->comInterface->getPort();
    ASSERT_NE(port, nullptr);
    EXPECT_TRUE(port->opened());
    EXPECT_EQ(handler->getPort(), port);
    ASSERT_EQ(handler->getTreeItemChildCount(), 4);
    EXPECT_EQ(handler->getTxMessages().size(), 2);
    EXPECT_TRUE(handler->isSending());
    EXPECT_TRUE(log.texts(QvLog_Interface::Type_error).isEmpty()) << log.texts(QvLog_Interface::Type_error).join('\n').toStdString();
    EXPECT_TRUE(messages.texts(QtCriticalMsg).isEmpty()) << messages.texts(QtCriticalMsg).join('\n').toStdString();

    // Every field is connected to its signal on the port of its direction.
    DataItem* speed = project->signal("grp.speed");
    DataItem* speedBack = project->signal("speedBack");
    ASSERT_TRUE(speed && speedBack);
    DataMessage_Field* txSpeed = handler->getMessageAt(0)->getFields().at(0);
    DataMessage_Field* rxSpeed = handler->getMessageAt(1)->getFields().at(0);
    EXPECT_EQ(txSpeed->getInputPort()->getSignal(), speed);
    EXPECT_EQ(rxSpeed->getOutputPort()->getSignal(), speedBack);

    RecordingOwner speedSeen("speed seen");
    RecordingOwner flagsSeen("flags seen");
    RecordingOwner triggerSeen("trigger seen");
    ASSERT_TRUE(speedSeen.attach(speedBack));
    ASSERT_TRUE(flagsSeen.attach(project->signal("flagsBack")));
    ASSERT_TRUE(triggerSeen.attach(project->signal("triggerBack")));

    ScriptWriter speedWriter(speed);
    ScriptWriter flagsWriter(project->signal("grp.flags"));
    ASSERT_TRUE(speedWriter.connected && flagsWriter.connected);
    speedWriter.write("0x1234");
    flagsWriter.write("0x5A");
    ASSERT_TRUE(waitFor([&] {
        return !speedSeen.values.isEmpty() && speedSeen.values.last() == 0x1234 && !flagsSeen.values.isEmpty() &&
               flagsSeen.values.last() == 0x5A;
    }));
    EXPECT_EQ(speedBack->currentValue.value() & 0xFFFF, 0x1234u);

    // Send-on-new-data: one frame per write, nothing in between.
    ScriptWriter triggerWriter(project->signal("trigger"));
    runFor(20);
    EXPECT_TRUE(triggerSeen.values.isEmpty());
    triggerWriter.write("7");
    ASSERT_TRUE(waitFor([&] { return !triggerSeen.values.isEmpty(); }));
    runFor(20);
    EXPECT_EQ(triggerSeen.values, QVector<quint64>{7});
    triggerWriter.write("9");
    ASSERT_TRUE(waitFor([&] { return triggerSeen.values.size() == 2; }));
    EXPECT_EQ(triggerSeen.values, (QVector<quint64>{7, 9}));

    // A frame under an identifier no rx message has is dropped silently.
    log.clear();
    messages.clear();
    const int speedFrames = speedSeen.values.size();
    port->writeRawData("\x01\x02", 2, 0x7F0);
    runFor(20);
    EXPECT_GT(speedSeen.values.size(), speedFrames);
    EXPECT_TRUE(log.texts(QvLog_Interface::Type_error).isEmpty());
    EXPECT_TRUE(messages.messages.isEmpty());

    // A closed port gets nothing and nothing comes back; opened again, the
    // road works on.
    port->setKavrioProperty("connect", false);
    runFor(10);
    speedSeen.values.clear();
    triggerWriter.write("11");
    runFor(30);
    EXPECT_TRUE(speedSeen.values.isEmpty());
    EXPECT_EQ(triggerSeen.values.size(), 2);
    EXPECT_TRUE(log.texts(QvLog_Interface::Type_error).isEmpty());
    port->setKavrioProperty("connect", true);
    triggerWriter.write("12");
    ASSERT_TRUE(waitFor([&] { return triggerSeen.values.size() == 3; }));
    EXPECT_EQ(triggerSeen.values.last(), 12u);
    EXPECT_TRUE(waitFor([&] { return !speedSeen.values.isEmpty(); }));
}

INSTANTIATE_TEST_SUITE_P(SectionOrder, DataRoadFrames, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "SignalsFirst" : "InterfaceFirst";
                         });

TEST(DataRoadStream, BytesGoOutAndComeBackThroughAByteStreamPort)
{
    auto project = std::make_unique<ProjectRoot>();
    MessageCapture messages;
    ASSERT_TRUE(project->load(QStringLiteral(R"(<root>
  <signals>
    <var name="txText" type="char"/>
    <var name="rxText" type="char"/>
  </signals>
  <interface>
    <port plugin="PCom_Loopback::loopbackStream" connect="true"/>
    <messages>
      <message id="1" dir="tx" interval="0.002" stream="true" send-on-new-data="true">
        <field name="txText" buffer="256"/>
      </message>
      <message id="2" dir="rx" stream="true">
        <field name="rxText"/>
      </message>
    </messages>
  </interface>
</root>)")));
    EXPECT_TRUE(messages.texts(QtCriticalMsg).isEmpty());
    DataMessageHandler* handler = project->handler();
    ASSERT_NE(handler, nullptr);
    EXPECT_FALSE(project->comInterface->getPort()->isIdBased());

    RecordingOwner textSeen("text seen");
    ASSERT_TRUE(textSeen.attach(project->signal("rxText")));
    ScriptWriter writer(project->signal("txText"));
    ASSERT_TRUE(writer.connected);
    writer.write("hello ");
    writer.write("world");
    ASSERT_TRUE(waitFor([&] { return textSeen.byteArrays.join() == "hello world"; }))
        << textSeen.byteArrays.join().toStdString();
    runFor(20);
    EXPECT_EQ(textSeen.byteArrays.join(), "hello world");

    project.reset();
    PluginManager::unloadAll();
}

} // namespace

#include "tst_DataRoad.moc"

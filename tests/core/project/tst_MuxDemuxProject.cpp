// Mux-demux items of the real widget plug-in in a loaded project, end to
// end: the fields of one item are packed into its data-out, which a stream
// message of the interface sends as identified frames on the loopback port;
// the answer comes back on a second stream message into the data-in of a
// second item, whose fields unpack it into their signals. Items, messages
// and fields are cloned, removed and deleted while frames are in flight.
#include "ScriptProject.h"

#include "AbstractTreeItem.h"
#include "SignalFixtures.h"
#include "Version.h"

#include <QDomDocument>
#include <QPointer>
#include <QTest>

namespace {

// The loopback answers every frame under its identifier + 0x10; a frame
// holds at most 8 bytes, so a mux message of at most 6 payload bytes goes
// as one frame, kept whole by "buffer-as-pakcet".
const QByteArray muxDemuxProject = R"(
  <signals>
    <var name="a" type="uint8"/>
    <var name="b" type="uint16"/>
    <var name="c" type="uint8"/>
    <var name="a2" type="uint8"/>
    <var name="b2" type="uint16"/>
    <var name="c2" type="uint8"/>
    <var name="muxOut" type="char"/>
    <var name="demuxIn" type="char"/>
  </signals>
  <layout>
    <muxDemux id="tx" data-out="muxOut">
      <message id="0x12" dir="mux" length="3">
        <field name="a" bit-pos="0"/>
        <field name="b" bit-pos="8"/>
      </message>
      <message id="0x34" dir="mux" length="6">
        <field name="c" bit-pos="37"/>
      </message>
    </muxDemux>
    <muxDemux id="rx" data-in="demuxIn">
      <message id="0x12" dir="demux">
        <field name="a2" bit-pos="0"/>
        <field name="b2" bit-pos="8"/>
      </message>
      <message id="0x34" dir="demux">
        <field name="c2" bit-pos="37"/>
      </message>
    </muxDemux>
  </layout>
  <interface>
    <port plugin="PCom_Loopback::loopbackId" connect="true" reply-id-offset="16"/>
    <messages>
      <message id="0x300" dir="tx" interval="0.002" stream="true" send-on-new-data="true">
        <field name="muxOut" buffer="256" buffer-as-pakcet="true"/>
      </message>
      <message id="0x310" dir="rx" stream="true">
        <field name="demuxIn"/>
      </message>
    </messages>
  </interface>
  <config/>)";

class MuxDemuxProject : public ScriptProject
{
public:
    void load() { ASSERT_TRUE(open(muxDemuxProject)) << messages.texts().join('\n').toStdString(); }

    quint64 value(const char* path) const { return signal(path)->getValue().toULongLong(); }

    bool waitForValue(const char* path, quint64 expected) const
    {
        return QTest::qWaitFor([&] { return value(path) == expected; }, waitLimitMs);
    }

    // The message of the item with this id, by its unique id (lower-case
    // hexadecimal).
    AbstractTreeItem* message(const char* itemId, const char* messageId) const
    {
        Plugin_GuiItem_Widget* found = item(itemId);
        return found ? found->findTreeItemChildByUniqueId(QString::fromLatin1(messageId)) : nullptr;
    }

    QString criticals() const { return messages.texts(QtCriticalMsg).join('\n'); }
};

} // namespace

// Every value written to a mux field's signal is one message, one frame and
// one unpacked value on the far side, in order; fields of one message keep
// their places, and a message with no field touched is not sent.
TEST_F(MuxDemuxProject, FieldValuesTravelAsFramesIntoTheDemuxSignals)
{
    Watchdog watchdog("mux-demux round trip");
    load();
    ASSERT_NE(item("tx"), nullptr);
    ASSERT_NE(item("rx"), nullptr);
    RecordingOwner arrived(QStringLiteral("arrived"));
    ASSERT_TRUE(arrived.attach(signal("a2")));
    RecordingOwner frames(QStringLiteral("frames"));
    ASSERT_TRUE(frames.attach(signal("demuxIn")));

    root()->executeScript("b = 0xBEEF");
    for (int i = 1; i <= 20; ++i)
        root()->executeScript(QStringLiteral("a = %1").arg(i));
    ASSERT_TRUE(waitForValue("a2", 20)) << value("a2");
    EXPECT_EQ(value("b2"), 0xBEEFu);
    // One frame per mux message, each [id LE16][3 bytes]: nothing merged.
    ASSERT_EQ(frames.byteArrays.size(), 21);
    EXPECT_EQ(frames.byteArrays.first().toHex(' '), QByteArray("12 00 00 ef be"));
    EXPECT_EQ(frames.byteArrays.last().toHex(' '), QByteArray("12 00 14 ef be"));
    // The first message sent a still zero, then a counted up one by one.
    QVector<quint64> expected{0};
    for (quint64 i = 1; i <= 20; ++i)
        expected << i;
    EXPECT_EQ(arrived.values, expected);
    EXPECT_EQ(value("c2"), 0u);

    // The second message: 0xA5 at bit 37 of six bytes.
    root()->executeScript("c = 0xA5");
    ASSERT_TRUE(waitForValue("c2", 0xA5)) << value("c2");
    EXPECT_EQ(frames.byteArrays.last().toHex(' '), QByteArray("34 00 00 00 00 00 a0 14"));
    EXPECT_TRUE(criticals().isEmpty()) << criticals().toStdString();
}

// Clones of items, messages and fields join while frames are queued; a
// message removed from its item, and then the item itself, are deleted
// between frames; the far side keeps unpacking what still arrives. Any use
// of freed memory ends the run under the sanitizers.
TEST_F(MuxDemuxProject, CloningAndDeletingWhileFramesAreInFlight)
{
    Watchdog watchdog("mux-demux mutations");
    load();
    QPointer<Plugin_GuiItem_Widget> tx = item("tx");
    QPointer<Plugin_GuiItem_Widget> rx = item("rx");
    ASSERT_TRUE(tx && rx);
    AbstractTreeItem* txMessage = message("tx", "12");
    AbstractTreeItem* txSecond = message("tx", "34");
    AbstractTreeItem* rxSecond = message("rx", "34");
    ASSERT_TRUE(txMessage && txSecond && rxSecond);
    RecordingOwner frames(QStringLiteral("frames"));
    ASSERT_TRUE(frames.attach(signal("demuxIn")));

    // A clone of the sending item, in the layout, with its messages: a copy
    // of the file's element added as the workbench adds one.
    QDomDocument document;
    ASSERT_TRUE(document.setContent(tx->exportToText(Version(2, 38, 0))));
    QDomElement element = document.documentElement();
    element.setAttribute("id", "txCopy");
    for (int i = 0; i < 20; ++i)
        root()->executeScript(QStringLiteral("a = %1").arg(i));
    root()->onAddElement(root()->layout, element, Version(2, 38, 0), -1);
    QPointer<Plugin_GuiItem_Widget> txCopy = item("txCopy");
    ASSERT_TRUE(txCopy);
    ASSERT_EQ(txCopy->getTreeItemChildCount(), 2);

    // A clone of a message whose field is cloned, named and placed before
    // either belongs to an item: the field binds once the chain is whole.
    AbstractTreeItem* messageClone = txMessage->clone();
    ASSERT_NE(messageClone, nullptr);
    messageClone->setKavrioProperty("id", "0x56");
    AbstractTreeItem* fieldClone = txMessage->getTreeItemChildAt(1)->clone();
    ASSERT_NE(fieldClone, nullptr);
    EXPECT_EQ(fieldClone->getKavrioProperty("name"), "b");
    ASSERT_TRUE(fieldClone->setTreeItemParent(messageClone, -1));
    ASSERT_TRUE(messageClone->setTreeItemParent(tx, -1));
    QTest::qWait(5);

    // The second message leaves its item but lives on, then the item goes:
    // the message must not reach the freed item when its field hears c.
    ASSERT_TRUE(txSecond->setTreeItemParent(nullptr, -1));
    std::unique_ptr<AbstractTreeItem> removed(txSecond);
    root()->executeScript("b = 0x1111");
    root()->onRemoveMe(tx);
    ASSERT_TRUE(tx.isNull());
    // The copy holds the second message too.
    root()->executeScript("c = 9");
    ASSERT_TRUE(waitForValue("c2", 9)) << value("c2");
    // The cloned message sent b through its cloned field, before c's frame.
    EXPECT_TRUE(frames.byteArrays.contains(QByteArray::fromHex("5600001111")));

    // The far side loses a message while frames for it are queued.
    root()->executeScript("c = 0x77");
    rx->deleteTreeItemChild(rxSecond);
    root()->executeScript("a = 200\nb = 0x2222");
    // b's message leaves after a's.
    ASSERT_TRUE(waitForValue("b2", 0x2222)) << value("b2");
    EXPECT_EQ(value("a2"), 200u);
    // 0x77 found no demux message any more.
    EXPECT_EQ(value("c2"), 9u);

    // The removed message and the last items go while frames still flow.
    root()->executeScript("a = 201");
    removed.reset();
    root()->executeScript("c = 3\na = 202");
    ASSERT_TRUE(waitForValue("a2", 202)) << value("a2");
    root()->onRemoveMe(rx);
    root()->executeScript("a = 203");
    // Its frame came back with no item left to unpack it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return frames.byteArrays.last().startsWith(QByteArray::fromHex("1200cb")); },
                                waitLimitMs))
        << frames.byteArrays.last().toHex(' ').toStdString();
    EXPECT_EQ(value("a2"), 202u);
    root()->onRemoveMe(txCopy);
    root()->executeScript("a = 204\nc = 4");
    QTest::qWait(20);
}

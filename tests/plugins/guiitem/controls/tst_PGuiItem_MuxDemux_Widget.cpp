// The mux-demux item with its messages and fields, reached directly (the
// plug-in's classes are linked in), on real signals: packing and unpacking
// checked against the bit-at-a-time reference packer, the id and direction
// texts, the child operations, and the bad input a file or script can bring.
#include "InstrumentsFixture.h"

#include "DataItem.h"
#include "PGuiItem_MuxDemuxMessage.h"
#include "PGuiItem_MuxDemuxMessage_Field.h"
#include "PGuiItem_MuxDemux_Widget.h"
#include "PluginInterface_GuiItem.h"
#include "ReferenceBitPacker.h"
#include "Signal_PortIn.h"
#include "Signal_PortOut.h"
#include "Signal_PortOwnerDummy.h"
#include "Version.h"

#include <QDomDocument>

#include <memory>
#include <utility>

namespace {

// Registers of the widths the cases need, and the byte signals the item
// reads ("in") and writes ("out").
const char* const muxSignalsText = R"(<var name="mx" type="device">
    <var name="w4" type="register" data-size="4"/>
    <var name="w6" type="register" data-size="6"/>
    <var name="w8" type="register" data-size="8"/>
    <var name="v8" type="register" data-size="8"/>
    <var name="w16" type="register" data-size="16"/>
    <var name="w64" type="register" data-size="64"/>
    <var name="in" type="char"/>
    <var name="out" type="char"/>
    <var name="s1" type="char"/>
    <var name="s2" type="char"/>
</var>)";

QByteArray hex(const char* text)
{
    return QByteArray::fromHex(text);
}

// Records every array its signal gets, as it gets it.
class ByteRecorder : public Signal_PortOwnerDummy
{
public:
    explicit ByteRecorder(const QString& name) : Signal_PortOwnerDummy(name)
    {
        setUpdateRule(UpdateRule_allOnNewData);
    }
    using Signal_PortOwnerDummy::receiveValue;
    void receiveValue(Signal_PortIn*, QByteArray bytes) override { arrays.append(bytes); }
    QList<QByteArray> arrays;
};

class MuxDemuxTest : public InstrumentsFixture
{
protected:
    void SetUp() override
    {
        InstrumentsFixture::SetUp();
        QDomDocument document;
        ASSERT_TRUE(document.setContent(QString::fromLatin1(muxSignalsText)));
        ASSERT_NE(pool.importChildFromXmlX(document.documentElement(), Version(2, 38, 0), -1), nullptr);
        ASSERT_TRUE(reader.connectInput(signal(QStringLiteral("mx.out"))));
    }

    void TearDown() override
    {
        reader.disconnectInput(nullptr);
        InstrumentsFixture::TearDown();
    }

    // An item reading "mx.in" and writing "mx.out".
    PGuiItem_MuxDemux_Widget* newItem()
    {
        auto* item = dynamic_cast<PGuiItem_MuxDemux_Widget*>(create(QStringLiteral("muxDemux")));
        if (item)
            bind(item, QStringLiteral("mx.in"), QStringLiteral("mx.out"));
        return item;
    }

    // A message placed below the item as the tree places it (the item owns it).
    static PGuiItem_MuxDemuxMessage* addMessage(PGuiItem_MuxDemux_Widget* item, const QString& id,
                                                const QString& direction, int length)
    {
        auto* message = new PGuiItem_MuxDemuxMessage();
        message->setKavrioProperty(QStringLiteral("id"), id);
        message->setKavrioProperty(QStringLiteral("dir"), direction);
        message->setKavrioProperty(QStringLiteral("length"), length);
        EXPECT_TRUE(message->setTreeItemParent(item, -1));
        return message;
    }

    static PGuiItem_MuxDemuxMessage_Field* addField(PGuiItem_MuxDemuxMessage* message, const QString& name,
                                                    quint64 bitPos)
    {
        auto* field = new PGuiItem_MuxDemuxMessage_Field();
        EXPECT_TRUE(field->setTreeItemParent(message, -1));
        field->setKavrioProperty(QStringLiteral("name"), name);
        field->setKavrioProperty(QStringLiteral("bit-pos"), QString::number(bitPos));
        return field;
    }

    void setRegister(const QString& path, quint64 value)
    {
        write(path, QStringLiteral("0x") + QString::number(value, 16));
    }

    quint64 registerValue(const QString& path) { return signal(path)->getValue().toULongLong(); }

    // The array the item wrote to "mx.out" since the last look; false when
    // it wrote none.
    bool takeSent(QByteArray& bytes)
    {
        if (!reader.inPort()->getValue())
            return false;
        bytes = reader.inPort()->value.bytes();
        return true;
    }

    Signal_PortOwnerDummy reader{QStringLiteral("reader")};
};

// --- Packing and unpacking ------------------------------------------------------

struct PackCase
{
    const char* name;
    const char* signalPath;
    int width;
    quint64 bitPos;
    int length;
    quint64 value;
    const char* expected;
};

class MuxDemuxPack : public MuxDemuxTest, public ::testing::WithParamInterface<PackCase>
{
};

// One value into a mux field sends the message once, laid out as the
// reference lays it out; the same array unpacked by a demux message gives
// the value back (cut to the field's width).
TEST_P(MuxDemuxPack, PacksAsTheReferenceAndBack)
{
    const PackCase& c = GetParam();
    PGuiItem_MuxDemux_Widget* item = newItem();
    ASSERT_NE(item, nullptr);
    PGuiItem_MuxDemuxMessage* mux = addMessage(item, QStringLiteral("0x1234"), QStringLiteral("mux"), c.length);
    PGuiItem_MuxDemuxMessage_Field* field = addField(mux, QString::fromLatin1(c.signalPath), c.bitPos);
    ASSERT_EQ(field->getInputPort()->getSignal(), signal(QString::fromLatin1(c.signalPath)));

    setRegister(QString::fromLatin1(c.signalPath), c.value);
    QByteArray sent;
    ASSERT_TRUE(takeSent(sent));
    EXPECT_EQ(sent.toHex(' '), hex(c.expected).toHex(' '));

    QByteArray reference(2 + c.length, '\0');
    reference[0] = char(0x34);
    reference[1] = char(0x12);
    QByteArray payload = reference.mid(2);
    const bool fits = c.bitPos + quint64(c.width) <= quint64(c.length) * 8;
    if (fits)
        referencePack(payload, int(c.bitPos), c.width, c.value & widthMask(c.width));
    EXPECT_EQ(sent.toHex(' '), (reference.left(2) + payload).toHex(' '));
    EXPECT_FALSE(takeSent(sent)) << "one value, one message";

    // Back through a second item's demux message of the same layout.
    PGuiItem_MuxDemux_Widget* receiver = newItem();
    PGuiItem_MuxDemuxMessage* demux =
        addMessage(receiver, QStringLiteral("0x1234"), QStringLiteral("demux"), c.length);
    const QString outPath = QString::fromLatin1(c.signalPath);
    setRegister(outPath, 0);
    mux->setKavrioProperty(QStringLiteral("dir"), QStringLiteral("demux")); // stops the first item sending
    field->setKavrioProperty(QStringLiteral("name"), QString()); // the first item lets go of the register
    PGuiItem_MuxDemuxMessage_Field* back = addField(demux, outPath, c.bitPos);
    ASSERT_EQ(back->getOutputPort()->getSignal(), signal(outPath));
    receiver->demux(sent);
    if (fits) {
        EXPECT_EQ(registerValue(outPath), c.value & widthMask(c.width));
        EXPECT_EQ(registerValue(outPath), referenceUnpack(payload, int(c.bitPos), c.width));
    } else {
        EXPECT_EQ(registerValue(outPath), 0u) << "a field beyond the payload sits out";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, MuxDemuxPack,
    ::testing::Values(PackCase{"uint8At4", "mx.w8", 8, 4, 2, 0xAB, "3412b00a"},
                      PackCase{"uint16At6", "mx.w16", 16, 6, 3, 0xFFFF, "3412c0ff3f"},
                      // The spill would land one past the payload: the array keeps length + 2.
                      PackCase{"fourBitsAt12", "mx.w4", 4, 12, 2, 0xF, "341200f0"},
                      PackCase{"sixBitsAt2", "mx.w6", 6, 2, 1, 0x3F, "3412fc"},
                      PackCase{"uint64At3", "mx.w64", 64, 3, 9, 0x0123456789ABCDEFull, "3412786f5e4d3c2b1a0900"},
                      PackCase{"lengthZero", "mx.w8", 8, 0, 0, 0x55, "3412"},
                      PackCase{"beyondPayload", "mx.w8", 8, 9, 2, 0xFF, "34120000"},
                      PackCase{"cutToWidth", "mx.w4", 4, 0, 1, 0x1F, "34120f"}),
    [](const ::testing::TestParamInfo<PackCase>& info) { return std::string(info.param.name); });

struct UnpackCase
{
    const char* name;
    const char* received;
    const char* signalPath;
    int width;
    quint64 bitPos;
    quint64 expected;
};

class MuxDemuxUnpack : public MuxDemuxTest, public ::testing::WithParamInterface<UnpackCase>
{
};

// A received array through "data-in": the field gets its bits, masked to its
// width; a field the payload is too short for is left alone.
TEST_P(MuxDemuxUnpack, UnpacksAsTheReference)
{
    const UnpackCase& c = GetParam();
    PGuiItem_MuxDemux_Widget* item = newItem();
    ASSERT_NE(item, nullptr);
    PGuiItem_MuxDemuxMessage* message = addMessage(item, QStringLiteral("0x1234"), QStringLiteral("demux"), 0);
    const QString path = QString::fromLatin1(c.signalPath);
    addField(message, path, c.bitPos);
    setRegister(path, 0x5);

    const QByteArray received = hex(c.received);
    writeBytes(QStringLiteral("mx.in"), received);
    EXPECT_EQ(registerValue(path), c.expected);
    const QByteArray payload = received.mid(2);
    const bool served = received.startsWith(hex("3412"));
    if (served && c.bitPos + quint64(c.width) <= quint64(payload.size()) * 8) {
        EXPECT_EQ(registerValue(path), referenceUnpack(payload, int(c.bitPos), c.width));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, MuxDemuxUnpack,
    ::testing::Values(UnpackCase{"fourBitsOf80", "341280", "mx.w4", 4, 4, 0x8},
                      UnpackCase{"eightBitsOf8001", "34128001", "mx.w8", 8, 4, 0x18},
                      // All 64 bits of the value (the top three from the last byte), none beyond.
                      UnpackCase{"uint64At3", "3412786f5e4d3c2b1a09ff", "mx.w64", 64, 3, 0xE123456789ABCDEFull},
                      UnpackCase{"fullWidthAtEnd", "3412ffffffffffffffff", "mx.w64", 64, 0, ~quint64(0)},
                      UnpackCase{"shorterThanField", "341280", "mx.w8", 8, 4, 0x5},
                      UnpackCase{"otherId", "35128001", "mx.w8", 8, 4, 0x5},
                      UnpackCase{"oneByte", "34", "mx.w8", 8, 0, 0x5},
                      UnpackCase{"empty", "", "mx.w8", 8, 0, 0x5}),
    [](const ::testing::TestParamInfo<UnpackCase>& info) { return std::string(info.param.name); });

// Fields of one message are independent: one that sits out (too far, or a
// negative or huge "bit-pos" from a file) does not stop the others.
TEST_F(MuxDemuxTest, FieldsOutsideThePayloadSitOutAlone)
{
    PGuiItem_MuxDemux_Widget* item = newItem();
    PGuiItem_MuxDemuxMessage* message = addMessage(item, QStringLiteral("0x7"), QStringLiteral("mux"), 2);
    PGuiItem_MuxDemuxMessage_Field* negative = addField(message, QStringLiteral("mx.w4"), 0);
    PGuiItem_MuxDemuxMessage_Field* huge = addField(message, QStringLiteral("mx.w6"), 0);
    addField(message, QStringLiteral("mx.w8"), 8);
    negative->setKavrioProperty(QStringLiteral("bit-pos"), QStringLiteral("-3"));
    EXPECT_TRUE(messages.contains(QtCriticalMsg, QStringLiteral(
                                                     "Field 'mx.w4': bit position '-3' lies outside every message, "
                                                     "the field is not used")));
    huge->setKavrioProperty(QStringLiteral("bit-pos"), QStringLiteral("99999999999999999999999"));
    EXPECT_EQ(huge->getBitPos(), PGuiItem_MuxDemuxMessage_Field::outsideBitPos);
    setRegister(QStringLiteral("mx.w4"), 0xF);
    setRegister(QStringLiteral("mx.w6"), 0x3F);
    setRegister(QStringLiteral("mx.w8"), 0xA5);
    QByteArray sent;
    ASSERT_TRUE(takeSent(sent));
    EXPECT_EQ(sent, hex("0700 00a5"));
}

// A stream message carries the bytes its first bound field's signal just
// delivered (no buffer holds them under "all-on-new-data"); a second field
// neither sends nor is served.
TEST_F(MuxDemuxTest, StreamServesItsFirstBoundFieldOnly)
{
    PGuiItem_MuxDemux_Widget* item = newItem();
    PGuiItem_MuxDemuxMessage* tx = addMessage(item, QStringLiteral("0x1234"), QStringLiteral("mux"), 0);
    tx->setKavrioProperty(QStringLiteral("stream"), true);
    addField(tx, QString(), 0); // unbound: not the first bound field
    addField(tx, QStringLiteral("mx.s1"), 0);
    addField(tx, QStringLiteral("mx.s2"), 0);

    writeBytes(QStringLiteral("mx.s1"), hex("010203"));
    QByteArray sent;
    ASSERT_TRUE(takeSent(sent));
    EXPECT_EQ(sent, hex("3412010203"));
    writeBytes(QStringLiteral("mx.s2"), hex("0909"));
    EXPECT_FALSE(takeSent(sent));

    tx->setKavrioProperty(QStringLiteral("dir"), QStringLiteral("demux"));
    Signal_PortOwnerDummy second(QStringLiteral("second"));
    ASSERT_TRUE(second.connectInput(signal(QStringLiteral("mx.s2"))));
    Signal_PortOwnerDummy first(QStringLiteral("first"));
    ASSERT_TRUE(first.connectInput(signal(QStringLiteral("mx.s1"))));
    writeBytes(QStringLiteral("mx.in"), hex("3412aabbccdd"));
    ASSERT_TRUE(first.inPort()->getValue());
    EXPECT_EQ(first.inPort()->value.bytes(), hex("aabbccdd"));
    EXPECT_FALSE(second.inPort()->getValue());
    first.disconnectInput(nullptr);
    second.disconnectInput(nullptr);
}

// An item without "data-out" never sends; the first demux message with the
// id is served, never a mux message of that id.
TEST_F(MuxDemuxTest, SendsOnlyWithOutputAndServesTheFirstDemuxMessage)
{
    auto* silent = dynamic_cast<PGuiItem_MuxDemux_Widget*>(create(QStringLiteral("muxDemux")));
    ASSERT_NE(silent, nullptr);
    addField(addMessage(silent, QStringLiteral("1"), QStringLiteral("mux"), 1), QStringLiteral("mx.v8"), 0);
    setRegister(QStringLiteral("mx.v8"), 3);
    QByteArray sent;
    EXPECT_FALSE(takeSent(sent));

    PGuiItem_MuxDemux_Widget* item = newItem();
    addMessage(item, QStringLiteral("0x20"), QStringLiteral("mux"), 1);
    PGuiItem_MuxDemuxMessage* demux = addMessage(item, QStringLiteral("0x21"), QStringLiteral("demux"), 1);
    EXPECT_EQ(item->findDemuxMessage(0x21), demux);
    EXPECT_EQ(item->findDemuxMessage(0x20), nullptr) << "a mux message is never unpacked into";
    EXPECT_EQ(item->findDemuxMessage(0x22), nullptr);
}

// --- Ids and directions -----------------------------------------------------------

struct IdCase
{
    const char* text;
    const char* property;
    const char* uniqueId;
    const char* report;
};

class MuxDemuxId : public MuxDemuxTest, public ::testing::WithParamInterface<IdCase>
{
};

TEST_P(MuxDemuxId, ReadsBackAsHexWithItsUniqueId)
{
    const IdCase& c = GetParam();
    PGuiItem_MuxDemux_Widget* item = newItem();
    PGuiItem_MuxDemuxMessage* message = addMessage(item, QStringLiteral("0xFFFF"), QStringLiteral("demux"), 0);
    messages.clear();
    message->setKavrioProperty(QStringLiteral("id"), QString::fromLatin1(c.text));
    EXPECT_EQ(message->getKavrioProperty(QStringLiteral("id")).toString(), QString::fromLatin1(c.property));
    EXPECT_EQ(message->getCaptionText(), QString::fromLatin1(c.property));
    EXPECT_EQ(message->getTreeItemUniqueId(), QString::fromLatin1(c.uniqueId));
    const QStringList reports = messages.texts(QtCriticalMsg);
    if (*c.report)
        EXPECT_EQ(reports, QStringList{QString::fromLatin1(c.report)});
    else
        EXPECT_TRUE(reports.isEmpty()) << reports.join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Table, MuxDemuxId,
                         ::testing::Values(IdCase{"0x1a", "0x1A", "1a", ""}, IdCase{"26", "0x1A", "1a", ""},
                                           IdCase{"0b11010", "0x1A", "1a", ""},
                                           IdCase{"0x12345", "0x2345", "2345", ""}, IdCase{"0", "0x0", "0", ""},
                                           IdCase{"0xFFFF", "0xFFFF", "", ""},
                                           IdCase{"xyz", "0x0", "0",
                                                  "Message ID should be an unsigned integer :xyz"}));

TEST_F(MuxDemuxTest, DuplicateIdAndUnknownDirectionAreRefused)
{
    PGuiItem_MuxDemux_Widget* item = newItem();
    addMessage(item, QStringLiteral("0x1a"), QStringLiteral("demux"), 0);
    PGuiItem_MuxDemuxMessage* second = addMessage(item, QStringLiteral("0x1b"), QStringLiteral("demux"), 0);
    messages.clear();
    second->setKavrioProperty(QStringLiteral("id"), QStringLiteral("26"));
    EXPECT_TRUE(messages.contains(QtCriticalMsg, QStringLiteral("A message with the same id already exists (1a)")));
    EXPECT_EQ(second->getKavrioProperty(QStringLiteral("id")).toString(), QStringLiteral("0x1B"));

    // Its own id in another spelling is no duplicate.
    messages.clear();
    second->setKavrioProperty(QStringLiteral("id"), QStringLiteral("27"));
    EXPECT_TRUE(messages.texts(QtCriticalMsg).isEmpty()) << messages.texts(QtCriticalMsg).join('\n').toStdString();
    EXPECT_EQ(second->getKavrioProperty(QStringLiteral("id")).toString(), QStringLiteral("0x1B"));

    // A new message, as a clone is before it joins an item: no check.
    PGuiItem_MuxDemuxMessage loose;
    EXPECT_EQ(loose.getKavrioProperty(QStringLiteral("dir")).toString(), QStringLiteral("demux"));
    EXPECT_EQ(loose.getKavrioProperty(QStringLiteral("length")).toInt(), 0);
    EXPECT_EQ(loose.getKavrioProperty(QStringLiteral("stream")).toBool(), false);
    loose.setKavrioProperty(QStringLiteral("id"), QStringLiteral("0x1a"));
    EXPECT_EQ(loose.getId(), 0x1A);

    messages.clear();
    second->setKavrioProperty(QStringLiteral("dir"), QStringLiteral("Mux"));
    EXPECT_TRUE(messages.contains(QtCriticalMsg, QStringLiteral("Message has unknown dir 'Mux' value")));
    EXPECT_EQ(second->getKavrioProperty(QStringLiteral("dir")).toString(), QStringLiteral("demux"));
}

// Switching a message's direction moves each bound field's signal to the
// port of the new direction, and back.
TEST_F(MuxDemuxTest, DirectionMovesTheFieldsSignals)
{
    PGuiItem_MuxDemux_Widget* item = newItem();
    PGuiItem_MuxDemuxMessage* message = addMessage(item, QStringLiteral("1"), QStringLiteral("demux"), 2);
    PGuiItem_MuxDemuxMessage_Field* a = addField(message, QStringLiteral("mx.w8"), 0);
    PGuiItem_MuxDemuxMessage_Field* b = addField(message, QStringLiteral("mx.v8"), 8);
    for (PGuiItem_MuxDemuxMessage_Field* field : {a, b}) {
        EXPECT_EQ(field->getInputPort()->getSignal(), nullptr);
        EXPECT_NE(field->getOutputPort()->getSignal(), nullptr);
    }
    message->setKavrioProperty(QStringLiteral("dir"), QStringLiteral("mux"));
    EXPECT_EQ(a->getInputPort()->getSignal(), signal(QStringLiteral("mx.w8")));
    EXPECT_EQ(b->getInputPort()->getSignal(), signal(QStringLiteral("mx.v8")));
    EXPECT_EQ(a->getOutputPort()->getSignal(), nullptr);
    EXPECT_EQ(b->getOutputPort()->getSignal(), nullptr);
    message->setKavrioProperty(QStringLiteral("dir"), QStringLiteral("demux"));
    EXPECT_EQ(a->getOutputPort()->getSignal(), signal(QStringLiteral("mx.w8")));
    EXPECT_EQ(a->getInputPort()->getSignal(), nullptr);
}

// --- Child operations ---------------------------------------------------------

TEST_F(MuxDemuxTest, ChildOperationsRefuseDuplicatesAndStayInRange)
{
    PGuiItem_MuxDemux_Widget* item = newItem();
    PGuiItem_MuxDemuxMessage* first = addMessage(item, QStringLiteral("1"), QStringLiteral("demux"), 1);
    auto* second = new PGuiItem_MuxDemuxMessage();
    // Messages go to the index; one held is refused.
    ASSERT_TRUE(second->setTreeItemParent(item, 0));
    EXPECT_EQ(item->getTreeItemChildAt(0), second);
    EXPECT_EQ(item->getTreeItemChildAt(1), first);
    EXPECT_FALSE(item->insertTreeItemChild(0, first));
    EXPECT_EQ(item->getTreeItemChildCount(), 2);
    for (int index : {-1, 2, 1000})
        EXPECT_EQ(item->getTreeItemChildAt(index), nullptr) << index;
    EXPECT_EQ(item->indexOfTreeItemChild(nullptr), -1);

    PGuiItem_MuxDemuxMessage_Field* a = addField(first, QStringLiteral("mx.w8"), 0);
    // A field held twice would be deleted twice with its message.
    EXPECT_FALSE(first->insertTreeItemChild(0, a));
    auto* b = new PGuiItem_MuxDemuxMessage_Field();
    auto* c = new PGuiItem_MuxDemuxMessage_Field();
    auto* d = new PGuiItem_MuxDemuxMessage_Field();
    b->setKavrioProperty(QStringLiteral("name"), QStringLiteral("b"));
    c->setKavrioProperty(QStringLiteral("name"), QStringLiteral("c"));
    d->setKavrioProperty(QStringLiteral("name"), QStringLiteral("d"));
    ASSERT_TRUE(b->setTreeItemParent(first, -7)); // negative: appended
    ASSERT_TRUE(c->setTreeItemParent(first, 99)); // past the end: appended
    ASSERT_TRUE(d->setTreeItemParent(first, 0));
    ASSERT_EQ(first->getTreeItemChildCount(), 4);
    EXPECT_EQ(first->getTreeItemChildAt(0), d);
    EXPECT_EQ(first->getTreeItemChildAt(1), a);
    EXPECT_EQ(first->getTreeItemChildAt(2), b);
    EXPECT_EQ(first->getTreeItemChildAt(3), c);
    for (int index : {-1, 4})
        EXPECT_EQ(first->getTreeItemChildAt(index), nullptr) << index;
    EXPECT_EQ(first->indexOfTreeItemChild(b), 2);
    EXPECT_EQ(second->indexOfTreeItemChild(b), -1);
    EXPECT_EQ(first->indexOfTreeItemChild(second), -1);

    // Neither takes a child of the wrong class.
    messages.clear();
    EXPECT_FALSE(first->insertTreeItemChild(0, second));
    EXPECT_TRUE(messages.contains(
        QtCriticalMsg, QStringLiteral("PGuiItem_MuxDemuxMessage::insertTreeItemChild() Consistency error, trying to "
                                      "add the field 'muxDemuxMessage' with incompatible type to '0x1'")));
    EXPECT_FALSE(item->insertTreeItemChild(0, a));
    EXPECT_TRUE(messages.contains(QtCriticalMsg,
                                  QStringLiteral("PGuiItem_MuxDemux_Widget::insertTreeItemChild(): Mux-Demux element "
                                                 "can only accept Mux-Demux channel")));

    // The file holds messages and fields only.
    QDomDocument document;
    ASSERT_TRUE(document.setContent(QStringLiteral("<channel/>")));
    EXPECT_EQ(item->createTreeItem(document.documentElement()), nullptr);
    EXPECT_TRUE(messages.contains(QtCriticalMsg, QStringLiteral("Data message item 'channel' unknown.")));

    // A field that leaves is not deleted and forgets its message.
    ASSERT_TRUE(c->setTreeItemParent(nullptr, -1));
    EXPECT_EQ(c->getMessage(), nullptr);
    EXPECT_EQ(first->getTreeItemChildCount(), 3);
    delete c;
}

// Editing a message or a field counts as editing the item.
TEST_F(MuxDemuxTest, ChildEditsAreAnnouncedByTheItem)
{
    PGuiItem_MuxDemux_Widget* item = newItem();
    PGuiItem_MuxDemuxMessage* message = addMessage(item, QStringLiteral("1"), QStringLiteral("demux"), 1);
    PGuiItem_MuxDemuxMessage_Field* field = addField(message, QStringLiteral("mx.w8"), 0);
    QList<AbstractTreeItem*> started;
    QObject::connect(item, &Plugin_GuiItem_Widget::startEditProperty,
                     [&started](AbstractTreeItem* edited) { started.append(edited); });
    message->notifyStartEditProperty();
    field->notifyStartEditProperty();
    EXPECT_EQ(started, (QList<AbstractTreeItem*>{message, field}));
}

// A message that leaves its item forgets it: it no longer packs through it
// (nor, once the item is gone, through freed memory) and is no longer found.
TEST_F(MuxDemuxTest, RemovedMessageForgetsItsItem)
{
    PGuiItem_MuxDemux_Widget* item = newItem();
    PGuiItem_MuxDemuxMessage* message = addMessage(item, QStringLiteral("5"), QStringLiteral("mux"), 1);
    PGuiItem_MuxDemuxMessage_Field* field = addField(message, QStringLiteral("mx.w8"), 0);
    ASSERT_TRUE(message->setTreeItemParent(nullptr, -1));
    std::unique_ptr<PGuiItem_MuxDemuxMessage> held(message);
    EXPECT_EQ(message->getItem(), nullptr);
    EXPECT_EQ(field->getMessage(), message);
    EXPECT_EQ(field->getInputPort()->getSignal(), nullptr);
    items.removeAll(item);
    item->getPlugin()->deleteWidget(item);

    setRegister(QStringLiteral("mx.w8"), 9);
    QByteArray sent;
    EXPECT_FALSE(takeSent(sent));
    // Its fields' values reach nothing, even bound by hand.
    ASSERT_TRUE(field->connectInput(signal(QStringLiteral("mx.w8"))));
    setRegister(QStringLiteral("mx.w8"), 10);
    EXPECT_FALSE(takeSent(sent));
    field->disconnectPorts();

    // Back in an item, it is bound again and sends.
    PGuiItem_MuxDemux_Widget* other = newItem();
    ASSERT_TRUE(held.release()->setTreeItemParent(other, -1));
    EXPECT_EQ(field->getInputPort()->getSignal(), signal(QStringLiteral("mx.w8")));
    setRegister(QStringLiteral("mx.w8"), 11);
    ASSERT_TRUE(takeSent(sent));
    EXPECT_EQ(sent, hex("05000b"));
}

// Clone and paste copy properties before the pieces are joined: the name is
// kept and bound once field, message and item belong together.
TEST_F(MuxDemuxTest, NameSetBeforeAttachIsBoundOnAttach)
{
    auto* message = new PGuiItem_MuxDemuxMessage();
    message->setKavrioProperty(QStringLiteral("id"), QStringLiteral("0x30"));
    message->setKavrioProperty(QStringLiteral("dir"), QStringLiteral("mux"));
    message->setKavrioProperty(QStringLiteral("length"), 1);
    auto* field = new PGuiItem_MuxDemuxMessage_Field();
    field->setKavrioProperty(QStringLiteral("name"), QStringLiteral("mx.w8"));
    field->setKavrioProperty(QStringLiteral("bit-pos"), 0);
    EXPECT_EQ(field->getKavrioProperty(QStringLiteral("name")).toString(), QStringLiteral("mx.w8"));
    ASSERT_TRUE(field->setTreeItemParent(message, -1));
    EXPECT_EQ(field->getInputPort()->getSignal(), nullptr);
    setRegister(QStringLiteral("mx.w8"), 1); // no item: ignored
    QByteArray sent;
    EXPECT_FALSE(takeSent(sent));

    PGuiItem_MuxDemux_Widget* item = newItem();
    ASSERT_TRUE(message->setTreeItemParent(item, -1));
    EXPECT_EQ(field->getInputPort()->getSignal(), signal(QStringLiteral("mx.w8")));
    setRegister(QStringLiteral("mx.w8"), 0x42);
    ASSERT_TRUE(takeSent(sent));
    EXPECT_EQ(sent, hex("300042"));
}

// A receiver of an unpacked value may take the message out of the tree and
// delete it: the fields behind it are not touched any more.
TEST_F(MuxDemuxTest, MessageDeletedByAReceiverEndsTheUnpacking)
{
    PGuiItem_MuxDemux_Widget* item = newItem();
    PGuiItem_MuxDemuxMessage* message = addMessage(item, QStringLiteral("0x70"), QStringLiteral("demux"), 2);
    addField(message, QStringLiteral("mx.w8"), 0);
    addField(message, QStringLiteral("mx.v8"), 8);
    setRegister(QStringLiteral("mx.v8"), 0x5);
    struct Deleter : Signal_PortOwnerDummy
    {
        using Signal_PortOwnerDummy::Signal_PortOwnerDummy;
        using Signal_PortOwnerDummy::receiveValue;
        void receiveValue(Signal_PortIn*, quint64, bool) override
        {
            if (!victim)
                return;
            victim->setTreeItemParent(nullptr, -1);
            delete std::exchange(victim, nullptr);
        }
        PGuiItem_MuxDemuxMessage* victim = nullptr;
    } deleter(QStringLiteral("deleter"));
    deleter.setUpdateRule(Signal_PortOwner::UpdateRule_allOnNewData);
    deleter.victim = message;
    ASSERT_TRUE(deleter.connectInput(signal(QStringLiteral("mx.w8"))));
    writeBytes(QStringLiteral("mx.in"), hex("70000102"));
    EXPECT_EQ(deleter.victim, nullptr);
    EXPECT_EQ(item->getTreeItemChildCount(), 0);
    EXPECT_EQ(registerValue(QStringLiteral("mx.v8")), 0x5u);
    deleter.disconnectInput(nullptr);
}

// --- Bad input ----------------------------------------------------------------------

// A field bound to the item's own output, and a stream field writing into its
// input, loop back into the message while it packs or unpacks: one pass, no
// recursion until the stack is gone.
TEST_F(MuxDemuxTest, LoopBackDoesNotReenterTheMessage)
{
    PGuiItem_MuxDemux_Widget* item = newItem();
    PGuiItem_MuxDemuxMessage* mux = addMessage(item, QStringLiteral("0x40"), QStringLiteral("mux"), 2);
    addField(mux, QStringLiteral("mx.w8"), 0);
    addField(mux, QStringLiteral("mx.out"), 8);
    ByteRecorder sent(QStringLiteral("mx.out"));
    ASSERT_TRUE(sent.connectInput(signal(QStringLiteral("mx.out"))));
    setRegister(QStringLiteral("mx.w8"), 0x77);
    ASSERT_EQ(sent.arrays.size(), 1);
    EXPECT_EQ(sent.arrays[0].left(3), hex("400077"));
    sent.disconnectInput(nullptr);

    // Each pass would take two bytes off: as deep as the array is long.
    PGuiItem_MuxDemuxMessage* demux = addMessage(item, QStringLiteral("0x41"), QStringLiteral("demux"), 0);
    demux->setKavrioProperty(QStringLiteral("stream"), true);
    addField(demux, QStringLiteral("mx.in"), 0);
    ByteRecorder received(QStringLiteral("mx.in"));
    ASSERT_TRUE(received.connectInput(signal(QStringLiteral("mx.in"))));
    writeBytes(QStringLiteral("mx.in"), hex("410041004100aa"));
    EXPECT_EQ(received.arrays.size(), 2) << "the array and its payload, written back once";
    EXPECT_TRUE(received.arrays.contains(hex("41004100aa")));
    received.disconnectInput(nullptr);
}

// "length" outside 0..256 (a file or script; the editor admits no such
// value) is kept for the file and reported; the message is not sent.
TEST_F(MuxDemuxTest, LengthOutOfRangeIsKeptReportedAndNotSent)
{
    PGuiItem_MuxDemux_Widget* item = newItem();
    PGuiItem_MuxDemuxMessage* message = addMessage(item, QStringLiteral("0x50"), QStringLiteral("mux"), 1);
    addField(message, QStringLiteral("mx.w8"), 0);
    QByteArray sent;
    for (const char* length : {"-1", "257", "2147483647"}) {
        messages.clear();
        message->setKavrioProperty(QStringLiteral("length"), QString::fromLatin1(length));
        const QString report = QStringLiteral("Message length %1 is outside 0..256 bytes, the message is not sent");
        EXPECT_TRUE(messages.contains(QtCriticalMsg, report.arg(QString::fromLatin1(length)))) << length;
        EXPECT_EQ(message->getKavrioProperty(QStringLiteral("length")).toString(), QString::fromLatin1(length));
        setRegister(QStringLiteral("mx.w8"), 1);
        setRegister(QStringLiteral("mx.w8"), 2);
        EXPECT_FALSE(takeSent(sent)) << length;
    }
    message->setKavrioProperty(QStringLiteral("length"), QStringLiteral("256"));
    setRegister(QStringLiteral("mx.w8"), 3);
    ASSERT_TRUE(takeSent(sent));
    EXPECT_EQ(sent.size(), 258);
}

// The old connection that will not come undone makes the connect a failure,
// as the item's own connects answer.
TEST_F(MuxDemuxTest, ConnectFailsWhenTheOldPortWillNotLetGo)
{
    PGuiItem_MuxDemux_Widget* item = newItem();
    PGuiItem_MuxDemuxMessage* message = addMessage(item, QStringLiteral("0x60"), QStringLiteral("mux"), 1);
    PGuiItem_MuxDemuxMessage_Field* field = addField(message, QStringLiteral("mx.w8"), 0);
    Signal_PortIn* port = field->getInputPort();
    DataItem* held = signal(QStringLiteral("mx.w8"));
    ASSERT_EQ(port->getSignal(), held);
    // The signal no longer lists the port: the port cannot leave it.
    held->consumerPorts.removeAll(port);
    messages.clear();
    EXPECT_FALSE(field->connectInput(signal(QStringLiteral("mx.v8"))));
    EXPECT_TRUE(messages.contains(
        QtCriticalMsg,
        QStringLiteral("PGuiItem_MuxDemuxMessage_Field::connectInput(mx.w8): ERROR can't create connection")));
    EXPECT_EQ(field->getInputPort(), port);
    held->consumerPorts.append(port);
}

} // namespace

// The Bb kind through the real plug-in: the core and its properties, the
// targets and their ports, and values travelling end to end over the
// loopback byte stream in a project-shaped file, from one target's
// signal-in to the other target's signal-out.
#include "BbProjectFixture.h"

#include "PProtocol_Bb_Core.h"
#include "PProtocol_Bb_Target.h"
#include "PluginInterface_Protocol.h"
#include "PluginManager.h"
#include "ProtocolEngine.h"
#include "Version.h"

#include <limits>

namespace {

PluginInterface_Protocol* plugin()
{
    return qobject_cast<PluginInterface_Protocol*>(PluginManager::load(QStringLiteral("PProtocol_Basic")));
}

QByteArray counting(int size)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char(i % 256);
    return bytes;
}

// --- The kind -------------------------------------------------------------------------------------

// What the plug-in's factory, templates and help give for every kind is
// checked with the other kinds (tst_PProtocol_Basic.cpp); here what only
// this kind has.
TEST(BbKind, CoreStartsWithTheLinkTimeOut)
{
    ProtocolEngine engine;
    Plugin_Protocol_Core* made = plugin()->createCore(&engine, QStringLiteral("bb"));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->getKavrioProperty(QStringLiteral("timeout")).toLongLong(), 2000);
    plugin()->deleteCore(made);
    PluginManager::unloadAll();
}

// --- Properties ---------------------------------------------------------------------------------------

using BbProperties = BbProjectFixture;

TEST_F(BbProperties, CoreAndTargetTakeTheirValues)
{
    ASSERT_TRUE(load({}));
    PProtocol_Bb_Core* bb = core();
    ASSERT_NE(bb, nullptr);
    EXPECT_EQ(bb->getLink()->timeout, 2000);
    bb->setKavrioProperty(QStringLiteral("auto-get-interval"), 0.0125);
    EXPECT_EQ(bb->getAutoGetInterval(), 13);
    bb->setKavrioProperty(QStringLiteral("get-timeout"), 0.0999);
    EXPECT_EQ(bb->getGetTimeoutInterval(), 99);
    // A time-out that is no number or below 0 counts as 0.
    const struct
    {
        const char* text;
        qlonglong milliseconds;
    } timeouts[] = {{"1500", 1500}, {"-1", 0}, {"abc", 0}, {"", 0}, {"60000", 60000}};
    for (const auto& row : timeouts) {
        bb->setKavrioProperty(QStringLiteral("timeout"), QString::fromLatin1(row.text));
        EXPECT_EQ(bb->getLink()->timeout, row.milliseconds) << row.text;
    }

    PProtocol_Bb_Target* first = target(0);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isRegistered());
    EXPECT_EQ(first->getCaptionText(), QStringLiteral("Signals 'src/echo': from local port '1' to remote port '2' added"));
    // Ports above 255 are 255 (off), not wrapped onto another port.
    const struct
    {
        const char* text;
        int port;
        bool registered;
    } ports[] = {{"258", 255, false}, {"3", 3, true}, {"65537", 255, false}, {"11", 11, false}, {"x", 0, false}};
    for (const auto& row : ports) {
        first->setKavrioProperty(QStringLiteral("local-port"), QString::fromLatin1(row.text));
        EXPECT_EQ(first->getKavrioProperty(QStringLiteral("local-port")).toInt(), row.port) << row.text;
        EXPECT_EQ(first->isRegistered(), row.registered) << row.text;
    }
    EXPECT_TRUE(first->getCaptionText().endsWith(QStringLiteral("configuring")));
    // Target 1 holds port 2: a second client cannot take it.
    first->setKavrioProperty(QStringLiteral("local-port"), 2);
    EXPECT_FALSE(first->isRegistered());
}

TEST_F(BbProperties, ByteStreamsOfOtherTypesAreRefused)
{
    ASSERT_TRUE(load({}));
    core()->setKavrioProperty(QStringLiteral("data-in"), QStringLiteral("src"));
    EXPECT_TRUE(messages.contains(QtCriticalMsg, QStringLiteral("PProtocol_Bb_Core::connectDecoderInput(bb): dataIn signal type not allowed")))
        << messages.texts().join('\n').toStdString();
    core()->setKavrioProperty(QStringLiteral("data-out"), QStringLiteral("dst"));
    EXPECT_TRUE(messages.contains(QtCriticalMsg, QStringLiteral("PProtocol_Bb_Core::connectEncoderOutput(bb): dataOut signal type not allowed")));
}

TEST_F(BbProperties, ExportLoadsAgainAsBb)
{
    ASSERT_TRUE(load({}));
    const Version version(2, 38, 0);
    const QString exported = project->root->exportToText(version);
    EXPECT_TRUE(exported.contains(QStringLiteral(R"(plugin="PProtocol_Basic::bb")"))) << exported.toStdString();
    EXPECT_TRUE(exported.contains(QStringLiteral(R"(local-port="2")"))) << exported.toStdString();
    TestProject again;
    ASSERT_TRUE(again.load(exported));
    ASSERT_NE(again.core(), nullptr);
    EXPECT_EQ(again.core()->getObjectType(), QStringLiteral("protocol-core-bb"));
    EXPECT_EQ(again.core()->getTreeItemChildCount(), 2);
    EXPECT_EQ(again.root->exportToText(version), exported);
}

// --- Values end to end -------------------------------------------------------------------------------

struct ValueCase
{
    const char* name;
    const char* type;
    const char* attributes;
    char kind; // 'u', 's', 'f' or 'b'
    quint64 bits;
    float number;
    QByteArray bytes;
};

class BbValues : public BbProjectFixture, public ::testing::WithParamInterface<ValueCase>
{
};

TEST_P(BbValues, EveryTypeArrivesInTheOtherTarget)
{
    const ValueCase& value = GetParam();
    Layout layout;
    layout.srcType = layout.dstType = QString::fromLatin1(value.type);
    layout.srcAttributes = layout.dstAttributes = QString::fromLatin1(value.attributes);
    ASSERT_TRUE(load(layout));
    ASSERT_NE(core(), nullptr);
    RecordingOwner& dst = owner(QStringLiteral("dst"));
    RecordingOwner& src = owner(QStringLiteral("src"));
    Signal_Data data;
    switch (value.kind) {
    case 'u':
        src.out->toSignalData(value.bits, data);
        src.out->setValue(data);
        break;
    case 's':
        src.out->toSignalData(qint64(value.bits), data);
        src.out->setValue(data);
        break;
    case 'f':
        src.out->toSignalData(value.number, data);
        src.out->setValue(data);
        break;
    default:
        src.write(value.bytes);
        break;
    }
    ASSERT_TRUE(waitFor([&] { return !dst.values.isEmpty() || !dst.floats.isEmpty() || !dst.byteArrays.isEmpty(); }));
    if (value.kind == 'f')
        EXPECT_EQ(dst.floats, QVector<float>{value.number});
    else if (value.kind == 'b')
        EXPECT_EQ(dst.byteArrays, QList<QByteArray>{value.bytes});
    else
        EXPECT_EQ(dst.values, QVector<quint64>{value.bits});
    EXPECT_TRUE(messages.texts(QtCriticalMsg).isEmpty()) << messages.texts().join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Bb, BbValues,
    ::testing::Values(
        ValueCase{"uint8", "uint8", "", 'u', 200, 0, {}}, ValueCase{"sint8", "sint8", "", 's', quint64(-1), 0, {}},
        ValueCase{"uint16", "uint16", "", 'u', 0x1234, 0, {}},
        ValueCase{"sint16", "sint16", "", 's', quint64(-300), 0, {}},
        ValueCase{"uint32", "uint32", "", 'u', 0xDEADBEEF, 0, {}},
        ValueCase{"sint32", "sint32", "", 's', quint64(-100000), 0, {}},
        ValueCase{"uint64", "uint64", "", 'u', 0xFEDCBA9876543210ull, 0, {}},
        ValueCase{"sint64", "sint64", "", 's', quint64(std::numeric_limits<qint64>::min()), 0, {}},
        ValueCase{"float", "float", "", 'f', 0, -1.5f, {}}, ValueCase{"bit", "bit", "", 'u', 1, 0, {}},
        ValueCase{"register", "register", R"(data-size="16")", 'u', 0xBEEF, 0, {}},
        ValueCase{"bytes", "char", "", 'b', 0, 0, QByteArray("hello\0world", 11)},
        // A 640-byte target buffer holds 632 data bytes.
        ValueCase{"bytes632", "char", "", 'b', 0, 0, counting(632)}),
    [](const ::testing::TestParamInfo<ValueCase>& info) { return std::string(info.param.name); });

using BbRoad = BbProjectFixture;

TEST_F(BbRoad, BitfieldSendsItsRegistersValue)
{
    Layout layout;
    layout.srcType = QStringLiteral("char");
    layout.dstType = QStringLiteral("uint64");
    layout.sendingTarget = QStringLiteral(R"(send-parent-value="true")");
    ASSERT_TRUE(load(layout));
    target(0)->setKavrioProperty(QStringLiteral("signal-in"), QStringLiteral("reg.bf"));
    RecordingOwner& dst = owner(QStringLiteral("dst"));
    owner(QStringLiteral("reg")).write(0x1230);
    owner(QStringLiteral("reg.bf")).write(5);
    ASSERT_TRUE(waitFor([&] { return !dst.values.isEmpty(); }));
    EXPECT_EQ(dst.values.last(), 0x1235u);
}

TEST_F(BbRoad, OversizedArraysAreRefusedOrFail)
{
    Layout layout;
    layout.srcType = layout.dstType = QStringLiteral("char");
    ASSERT_TRUE(load(layout));
    RecordingOwner& dst = owner(QStringLiteral("dst"));
    RecordingOwner& src = owner(QStringLiteral("src"));
    src.write(counting(641));
    EXPECT_TRUE(messages.contains(QtCriticalMsg, QStringLiteral("PProtocol_Bb TX buffer to small to send data. Send aborted")));
    EXPECT_EQ(target(0)->queueSize(), 0);
    // 640 bytes leave in three segments; the receiver takes 632 at most and
    // refuses the second.
    src.write(counting(640));
    ASSERT_TRUE(waitFor([&] { return target(0)->getClient().sendFailed; }));
    src.write(QByteArray("next"));
    ASSERT_TRUE(waitFor([&] { return !dst.byteArrays.isEmpty(); }));
    EXPECT_EQ(dst.byteArrays, QList<QByteArray>{QByteArray("next")});
}

// With nothing to do the process timer rests; a value to send and the
// bytes that come back wake it.
TEST_F(BbRoad, IdleCoreRestsUntilThereIsWork)
{
    ASSERT_TRUE(load({}));
    RecordingOwner& dst = owner(QStringLiteral("dst"));
    ASSERT_TRUE(waitFor([&] { return !core()->getProcessTimer()->isActive(); }));
    owner(QStringLiteral("src")).write(42);
    EXPECT_TRUE(core()->getProcessTimer()->isActive());
    ASSERT_TRUE(waitFor([&] { return !dst.values.isEmpty(); }));
    EXPECT_EQ(dst.values, QVector<quint64>{42});
    ASSERT_TRUE(waitFor([&] { return !core()->getProcessTimer()->isActive(); }));
}

// Values that find the link busy wait, and leave in the order written: a
// new value joins the queue while older ones wait, even when the client is
// free for a moment.
TEST_F(BbRoad, QueuedValuesArriveInOrder)
{
    ASSERT_TRUE(load({}));
    driveByHand();
    RecordingOwner& dst = owner(QStringLiteral("dst"));
    RecordingOwner& src = owner(QStringLiteral("src"));
    src.write(1);
    src.write(2);
    EXPECT_EQ(target(0)->queueSize(), 1);
    EXPECT_TRUE(messages.contains(QStringLiteral("[1]PProtocol_Bb: Buffering")));
    // The first message done, before the next tick takes the queue.
    ASSERT_TRUE(tickUntil([&] { return !target(0)->getClient().sendWaiting; }));
    src.write(3);
    for (quint64 value = 4; value <= 6; ++value)
        src.write(value);
    ASSERT_TRUE(tickUntil([&] { return dst.values.size() >= 6; }));
    EXPECT_EQ(dst.values, (QVector<quint64>{1, 2, 3, 4, 5, 6}));
}

TEST_F(BbRoad, QueuedValueDropsAfterTheTimeout)
{
    Layout layout;
    layout.coreAttributes = QStringLiteral(R"(timeout="0")");
    ASSERT_TRUE(load(layout));
    driveByHand();
    RecordingOwner& src = owner(QStringLiteral("src"));
    src.write(1);
    src.write(2);
    ASSERT_EQ(target(0)->queueSize(), 1);
    // At its deadline the value still waits; a millisecond later it goes.
    tick();
    EXPECT_EQ(target(0)->queueSize(), 1);
    advanceClock(1);
    tick();
    EXPECT_EQ(target(0)->queueSize(), 0);
    EXPECT_FALSE(messages.texts(QtWarningMsg).filter(QStringLiteral("PProtocol_Bb: Data with message ID 4096 and length 9 dropped")).isEmpty())
        << messages.texts().join('\n').toStdString();
}

// A target whose client is not registered (remote port 255, or a local
// port another target holds) drops each value at once with the warning and
// stays free: once its ports let it register, the next value goes out.
struct PortsOff
{
    const char* name;
    const char* port;
    int off;
    int on;
};

class BbUnregistered : public BbProjectFixture, public ::testing::WithParamInterface<PortsOff>
{
};

TEST_P(BbUnregistered, ValuesDropAtOnceUntilThePortsChange)
{
    const PortsOff& row = GetParam();
    const QString port = QString::fromLatin1(row.port);
    ASSERT_TRUE(load({}));
    driveByHand();
    RecordingOwner& dst = owner(QStringLiteral("dst"));
    RecordingOwner& src = owner(QStringLiteral("src"));
    PProtocol_Bb_Target* sender = target(0);
    sender->setKavrioProperty(port, row.off);
    ASSERT_FALSE(sender->isRegistered());
    messages.clear();
    // "AB" in the low bytes: the warning shows the data up to the first zero.
    src.write(0x4241);
    src.write(0x4443);
    EXPECT_EQ(messages.texts(QtWarningMsg),
              (QStringList{QStringLiteral("PProtocol_Bb: Data with message ID 4096 and length 9 dropped: AB..."),
                           QStringLiteral("PProtocol_Bb: Data with message ID 4096 and length 9 dropped: CD...")}));
    EXPECT_EQ(sender->queueSize(), 0);
    EXPECT_FALSE(sender->getClient().sendWaiting);

    // The value under way when the client goes is lost with it, and says
    // so at once; the value queued behind it is dropped on the next tick,
    // not after the time-out.
    sender->setKavrioProperty(port, row.on);
    ASSERT_TRUE(sender->isRegistered());
    src.write(0x4645);
    src.write(0x4847);
    ASSERT_EQ(sender->queueSize(), 1);
    messages.clear();
    sender->setKavrioProperty(port, row.off);
    EXPECT_EQ(messages.texts(QtWarningMsg),
              QStringList{QStringLiteral("PProtocol_Bb: Data with message ID 4096 and length 9 dropped: EF...")});
    messages.clear();
    tick();
    EXPECT_EQ(sender->queueSize(), 0);
    EXPECT_EQ(messages.texts(QtWarningMsg),
              QStringList{QStringLiteral("PProtocol_Bb: Data with message ID 4096 and length 9 dropped: GH...")});

    sender->setKavrioProperty(port, row.on);
    ASSERT_TRUE(sender->isRegistered());
    src.write(0x1234);
    ASSERT_TRUE(tickUntil([&] { return !dst.values.isEmpty(); }));
    tick(20);
    EXPECT_EQ(dst.values, QVector<quint64>{0x1234});
}

INSTANTIATE_TEST_SUITE_P(Bb, BbUnregistered,
                         ::testing::Values(PortsOff{"remotePort255", "remote-port", 255, 2},
                                           PortsOff{"localPortTaken", "local-port", 2, 1}),
                         [](const ::testing::TestParamInfo<PortsOff>& info) { return std::string(info.param.name); });

TEST_F(BbRoad, ForwardSendsUnderTheIdOfTheData)
{
    Layout layout;
    layout.srcType = layout.dstType = QStringLiteral("char");
    layout.sendingTarget = QStringLiteral(R"(forward="true")");
    ASSERT_TRUE(load(layout));
    driveByHand();
    RecordingOwner& dst = owner(QStringLiteral("dst"));
    RecordingOwner& src = owner(QStringLiteral("src"));
    // Arrays without an id to forward are refused.
    src.write(QByteArray("x"));
    src.write(QByteArray());
    EXPECT_EQ(messages.texts(QtWarningMsg).filter(QStringLiteral("hold no message ID")).size(), 2);
    EXPECT_EQ(target(0)->queueSize(), 0);
    // A change of "forward" while an entry waits shifts nothing.
    src.write(QByteArray::fromHex("4523616263"));
    src.write(QByteArray::fromHex("4523646566"));
    ASSERT_EQ(target(0)->queueSize(), 1);
    target(0)->setKavrioProperty(QStringLiteral("forward"), false);
    ASSERT_TRUE(tickUntil([&] { return dst.byteArrays.size() >= 2; }));
    EXPECT_EQ(dst.byteArrays, (QList<QByteArray>{QByteArray::fromHex("4523616263"), QByteArray::fromHex("4523646566")}));
}

// Raw value messages, sent in forward mode, as any peer might send them.
struct Delivery
{
    const char* name;
    const char* dstType;
    const char* message; // hex: id, then the data
    char kind;           // 'u' value, 'f' float, 'b' bytes, '-' nothing
    quint64 bits;
    QByteArray bytes;
};

class BbDelivery : public BbProjectFixture, public ::testing::WithParamInterface<Delivery>
{
};

TEST_P(BbDelivery, MessageReachesTheOutputAsItsType)
{
    const Delivery& delivery = GetParam();
    Layout layout;
    layout.srcType = QStringLiteral("char");
    layout.dstType = QString::fromLatin1(delivery.dstType);
    layout.sendingTarget = QStringLiteral(R"(forward="true")");
    ASSERT_TRUE(load(layout));
    RecordingOwner& dst = owner(QStringLiteral("dst"));
    RecordingOwner& src = owner(QStringLiteral("src"));
    src.write(QByteArray::fromHex(delivery.message));
    // A message that gives no value still frees the client for the next.
    src.write(QByteArray::fromHex("0010070000000000000000"));
    auto arrived = [&] { return dst.values.size() + dst.floats.size() + dst.byteArrays.size(); };
    ASSERT_TRUE(waitFor([&] { return arrived() >= (delivery.kind == '-' ? 1 : 2); }));
    switch (delivery.kind) {
    case 'u':
        EXPECT_EQ(dst.values, (QVector<quint64>{delivery.bits, 7}));
        break;
    case 'f':
        EXPECT_EQ(dst.floats, (QVector<float>{1.5f, 7.0f}));
        break;
    case 'b':
        EXPECT_EQ(dst.byteArrays.first().toHex().toStdString(), delivery.bytes.toHex().toStdString());
        break;
    default:
        EXPECT_EQ(dst.values, QVector<quint64>{7});
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Bb, BbDelivery,
    ::testing::Values(
        Delivery{"uint8", "uint64", "0010ff0000000000000000", 'u', 255, {}},
        Delivery{"sint8", "sint64", "0010ff0000000000000001", 'u', quint64(-1), {}},
        Delivery{"uint16", "uint64", "0010feff00000000000002", 'u', 0xFFFE, {}},
        Delivery{"sint16", "sint64", "0010feff00000000000003", 'u', quint64(-2), {}},
        Delivery{"uint32", "uint64", "0010efbeadde0000000004", 'u', 0xDEADBEEF, {}},
        Delivery{"sint32", "sint64", "00106079feff0000000005", 'u', quint64(-100000), {}},
        Delivery{"uint64", "uint64", "00101032547698badcfe06", 'u', 0xFEDCBA9876543210ull, {}},
        Delivery{"sint64", "sint64", "0010feffffffffffffff07", 'u', quint64(-2), {}},
        Delivery{"float", "float", "00100000c03f0000000008", 'f', 0, {}},
        Delivery{"char", "char", "0010410000000000000009", 'b', 0, "A"},
        Delivery{"bit", "uint64", "001001000000000000000a", 'u', 1, {}},
        Delivery{"bitfield", "uint64", "001005000000000000000b", 'u', 5, {}},
        Delivery{"register", "uint64", "0010efbe00000000aa000c", 'u', 0x00AA00000000BEEFull, {}},
        Delivery{"unknownCode", "uint64", "001001000000000000000d", '-', 0, {}},
        // A value message too short for its 9 bytes holds no value.
        Delivery{"shortValue", "uint64", "0010010203", '-', 0, {}},
        Delivery{"forwardedId", "char", "4523787a", 'b', 0, QByteArray::fromHex("4523787a")}),
    [](const ::testing::TestParamInfo<Delivery>& info) { return std::string(info.param.name); });

// A target that goes, or changes its port, while its message is under way
// leaves nothing behind in the link. The message lost by the port change is
// reported; one the link gives up by itself (refused) is not.
TEST_F(BbRoad, TargetLeavingMidMessageLeavesTheLinkWorking)
{
    Layout layout;
    layout.srcType = layout.dstType = QStringLiteral("char");
    layout.coreAttributes = QStringLiteral(R"(timeout="300")");
    ASSERT_TRUE(load(layout));
    driveByHand();
    RecordingOwner& src = owner(QStringLiteral("src"));
    RecordingOwner& back = owner(QStringLiteral("back"));
    RecordingOwner& echo = owner(QStringLiteral("echo"));
    src.write(counting(600));
    tick(6);
    ASSERT_EQ(core()->getLink()->served, &target(0)->getClient());
    messages.clear();
    target(0)->setKavrioProperty(QStringLiteral("local-port"), 5);
    EXPECT_EQ(core()->getLink()->served, nullptr);
    EXPECT_FALSE(target(0)->getClient().sendWaiting);
    // The data begin with a zero byte: no text before the dots.
    EXPECT_EQ(messages.texts(QtWarningMsg),
              QStringList{QStringLiteral("PProtocol_Bb: Data with message ID 4097 and length 600 dropped: ...")});
    back.write(counting(500));
    tick(4);
    // The receiver of that message goes away as it arrives.
    PProtocol_Bb_Target* leaving = target(0);
    leaving->getTreeItemParent()->deleteTreeItemChild(leaving);
    ASSERT_EQ(core()->getTargets().size(), 1);
    EXPECT_EQ(core()->getLink()->clients[5], nullptr);
    tick(200);
    EXPECT_TRUE(echo.byteArrays.isEmpty());
    // Target 1 goes on: its next message finds no one on port 1 and fails
    // cleanly, without a word.
    messages.clear();
    back.write(QByteArray("again"));
    ASSERT_TRUE(tickUntil([&] {
        return target(0)->queueSize() == 0 && !target(0)->getClient().sendWaiting && target(0)->getClient().sendFailed;
    }));
    EXPECT_EQ(messages.texts(QtWarningMsg), QStringList());
}

} // namespace

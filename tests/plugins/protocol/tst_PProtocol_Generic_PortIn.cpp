// The send path: a value written into a signal that a target serves leaves
// through data-out as its set line; a get request sends the get line.
#include "GenericFixture.h"

#include "PProtocol_Generic_Core.h"
#include "Plugin_Protocol_PortIn.h"
#include "Signal_PortIn.h"
#include "Signal_PortOut.h"

namespace {

// These tests load a project made of this signal list plus one or more targets, drive a signal
// from the application side and compare the exact bytes that leave on data-out. Writes go through
// an owner attached to the signal; get requests go straight to the protocol port that the core
// made for it. The list holds the widths and kinds the expected lines depend on: a signed, a
// float, a 64-bit and a byte signal, and a register whose bitfield lies above bit 31. Only t1
// carries user-data, which is where "u7" in the expected lines comes from.
const QString sendSignals = QStringLiteral(R"(
  <signals>
    <var type="char" name="rx"/>
    <var type="char" name="tx"/>
    <var type="char" name="other"/>
    <var type="device" name="d">
      <var type="uint8" name="t1" user-data="u7"/>
      <var type="float" name="f1"/>
      <var type="sint16" name="s1"/>
      <var type="uint64" name="big"/>
      <var type="char" name="text"/>
      <var type="register" name="r" data-size="64">
        <var type="bitfield" name="b" data-size="4" offset="40"/>
      </var>
    </var>
  </signals>)");

// The variant's type picks the conversion, so a case must state its value in the right type. A
// signed value has to be given as qlonglong: a plain int falls to the default branch, where -5
// would turn into 18446744073709551611.
void writeInto(RecordingOwner& owner, const QVariant& value)
{
    Signal_Data data;
    switch (value.type()) {
    case QVariant::Double:
        owner.out->toSignalData(value.toFloat(), data);
        break;
    case QVariant::LongLong:
        owner.out->toSignalData(qint64(value.toLongLong()), data);
        break;
    case QVariant::ByteArray:
        owner.write(value.toByteArray());
        // The owner has already written the bytes; going on to setValue would write a second time,
        // from data that was never filled.
        return;
    default:
        owner.out->toSignalData(quint64(value.toULongLong()), data);
        break;
    }
    owner.out->setValue(data);
}

struct SendCase
{
    const char* label;
    const char* signal;
    // The target's children.
    const char* children;
    QVariant value;
    QByteArray line;
};

// GoogleTest finds this by argument lookup and shows the label instead of a dump of the struct's
// bytes.
void PrintTo(const SendCase& c, std::ostream* os)
{
    *os << c.label;
}

class SendPath : public GenericFixture, public ::testing::WithParamInterface<SendCase>
{
};

TEST_P(SendPath, ValueLeavesAsItsSetLine)
{
    const SendCase& c = GetParam();
    // The children go in unescaped because they are markup themselves. Their "\r" is still two
    // characters here; turning it into one byte is the protocol's work.
    ASSERT_TRUE(load(standardAttributes,
                     QStringLiteral(R"P(<target apply-to="{:d\..*}">%1</target>)P").arg(QString::fromLatin1(c.children)),
                     sendSignals));
    writeInto(owner(QString::fromLatin1(c.signal)), c.value);
    EXPECT_EQ(sent(), c.line);
    EXPECT_TRUE(messages.texts(QtCriticalMsg).isEmpty()) << messages.texts().join('\n').toStdString();
}

// The float cases pin six significant digits: 0.1 does not show its float rounding, and 1e7 needs
// eight digits, so it switches to an exponent. 18446744073709551615 is 2^64-1, which a detour
// through a signed or double value would change. The byte arrays with a zero byte give their
// length, since a plain literal would end at that byte. Labels become test names, so they must be
// unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    PortIn, SendPath,
    ::testing::Values(
        // 53 45 54 20 54 3D 34 32 0D
        SendCase{"Uint8WithCarriageReturn", "d.t1", R"(<set send="SET T={:value}\r"/>)", 42u,
                 QByteArray::fromHex("5345542054" "3D34320D")},
        SendCase{"FloatSixDigits", "d.f1", R"(<set send="{:value}"/>)", 0.1, "0.1"},
        SendCase{"FloatExponent", "d.f1", R"(<set send="{:value}"/>)", 1e7, "1e+07"},
        SendCase{"Signed", "d.s1", R"(<set send="S={:value};"/>)", qlonglong(-5), "S=-5;"},
        SendCase{"Unsigned64", "d.big", R"(<set send="{:value}"/>)", qulonglong(18446744073709551615ull),
                 "18446744073709551615"},
        SendCase{"EveryValueKeyAndUserData", "d.t1", R"(<set send="{:value}/{:value}@{:user-data}"/>)", 3u,
                 "3/3@u7"},
        SendCase{"BytesAsTheyAre", "d.text", R"(<set send="[{:value}]"/>)", QByteArray("a\0b", 3),
                 QByteArray("[a\0b]", 5)},
        // Without a set child the value goes out bare.
        SendCase{"NoSetChild", "d.t1", R"(<get send="G"/>)", 42u, "42"}),
    [](const ::testing::TestParamInfo<SendCase>& info) { return std::string(info.param.label); });

// A bitfield whose target sends the parent value writes the whole register,
// also above 32 bits.
TEST_F(GenericFixture, BitfieldSendsItsRegisterWithAllBits)
{
    ASSERT_TRUE(load(standardAttributes, QStringLiteral(R"P(
        <target apply-to="{bitfield}"><set send="R={:value}\n" send-parent-value="true"/></target>)P"),
                     sendSignals));
    DataItem* reg = signal(QStringLiteral("d.r"));
    // Only bitfields are selected, so this write must add no line of its own. It fills bits 0 to
    // 36, and the bitfield then puts 5 at bit 40: with the other bits kept, the register holds
    // 0x5123456789A.
    owner(QStringLiteral("d.r")).write(quint64(0x123456789AULL));
    owner(QStringLiteral("d.r.b")).write(quint64(0x5));
    const quint64 registerValue = reg->getValue().toULongLong();
    // Without a value above 32 bits the final comparison would also pass for a truncated register.
    ASSERT_GT(registerValue, quint64(0xFFFFFFFFu));
    EXPECT_EQ(registerValue >> 40 & 0xF, 0x5u);
    EXPECT_EQ(sent(), QByteArray("R=") + QByteArray::number(registerValue) + "\n");
}

// Without send-parent-value the bitfield sends its own value.
TEST_F(GenericFixture, BitfieldSendsItsOwnValueByDefault)
{
    ASSERT_TRUE(load(standardAttributes,
                     QStringLiteral(R"P(<target apply-to="{bitfield}"><set send="B={:value}\n"/></target>)P"),
                     sendSignals));
    owner(QStringLiteral("d.r.b")).write(quint64(0x5));
    // The value is not shifted to the bitfield's offset: 5 leaves, not 5 << 40, which is
    // 5497558138880.
    EXPECT_EQ(sent(), QByteArray("B=5\n"));
}

TEST_F(GenericFixture, GetRequestSendsTheGetLine)
{
    ASSERT_TRUE(load(standardAttributes, QStringLiteral(R"P(
        <target apply-to="{uint8:d\.t1}"><get send="GET {.name} {:user-data}\r\n"/></target>
        <target apply-to="{sint16}"><set send="{:value}"/></target>)P"),
                     sendSignals));
    Signal_PortIn* withGet = core()->getEncoderInputPort(signal(QStringLiteral("d.t1")));
    ASSERT_NE(withGet, nullptr);
    withGet->getProtocolPort()->sendGetRequest();
    EXPECT_EQ(sent(), QByteArray("GET t1 u7\r\n"));

    // A port without a get template sends an empty value.
    Signal_PortIn* withoutGet = core()->getEncoderInputPort(signal(QStringLiteral("d.s1")));
    ASSERT_NE(withoutGet, nullptr);
    RecordingOwner& wire = owner(QStringLiteral("tx"));
    // An empty array adds nothing to the collected bytes, so sending nothing and sending an empty
    // value look alike there. Counting the writes tells them apart.
    const int before = wire.byteArrays.size();
    withoutGet->getProtocolPort()->sendGetRequest();
    ASSERT_EQ(wire.byteArrays.size(), before + 1);
    EXPECT_TRUE(wire.byteArrays.last().isEmpty());
}

} // namespace

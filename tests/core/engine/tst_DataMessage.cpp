// Data messages and fields as items: properties, identifiers, direction and
// the transmit list.
#include "DataRoadFixtures.h"
#include "LogCapture.h"
#include "Version.h"

#include <QDomDocument>

#include <gtest/gtest.h>

#include <ostream>

namespace {

// One row for parseId: the text, whether it is accepted, and the value the out parameter must hold
// afterwards, which is 0 for a refused text.
struct IdCase
{
    const char* text;
    bool ok;
    quint32 id;
};

void PrintTo(const IdCase& c, std::ostream* out)
{
    *out << c.text;
}

class MessageId : public ::testing::TestWithParam<IdCase>
{
};

TEST_P(MessageId, IsParsedOrRefusedWithTheError)
{
    const IdCase& c = GetParam();
    LogCapture log;
    // A start value that no row expects: a parseId that left the out parameter untouched on
    // failure would be caught.
    quint32 id = 0x5555;
    EXPECT_EQ(DataMessage::parseId(c.text, &id), c.ok);
    EXPECT_EQ(id, c.id);
    const QString error = QStringLiteral("Message ID should be an unsigned integer :") + c.text;
    EXPECT_EQ(log.texts(QvLog_Interface::Type_error), c.ok ? QStringList() : QStringList{error});

    // A message outside a handler takes whatever parsed (0 after an error).
    DataMessage message;
    message.setKavrioProperty("id", c.text);
    EXPECT_EQ(message.getId(), c.id);
}

// The first three rows spell one number: 0x1A is 16 + 10 and 0b11010 is 16 + 8 + 2, both 26. The
// prefix is case-sensitive, so "0X1A" fails. Cut to 32 bits, 0x100000000 would become 0 and
// 0x1FFFFFFFF would become 0xFFFFFFFF, the value a new message starts with.
INSTANTIATE_TEST_SUITE_P(
    Texts, MessageId,
    ::testing::Values(IdCase{"0x1A", true, 26}, IdCase{"0b11010", true, 26}, IdCase{"26", true, 26},
                      IdCase{"0xffffffff", true, 0xFFFFFFFFu}, IdCase{"abc", false, 0}, IdCase{"0X1A", false, 0},
                      IdCase{"", false, 0},
                      // Beyond 32 bits: refused, not cut down to "no identifier".
                      IdCase{"0x100000000", false, 0}, IdCase{"4294967296", false, 0},
                      IdCase{"0x1FFFFFFFF", false, 0}));

TEST(DataMessageItem, PropertiesReadBackAsTheFileWritesThem)
{
    // Set up before the message, since the constructor already writes a log line.
    LogCapture log;
    DataMessage message;
    EXPECT_TRUE(log.contains("DataMessage()::DataMessage()"));
    EXPECT_EQ(message.getElementName(), "message");
    EXPECT_EQ(message.getObjectType(), "message");
    // A message without an identifier holds 0xFFFFFFFF, and its unique id is then empty, so it
    // cannot be found by one.
    EXPECT_EQ(message.getKavrioProperty("id"), QVariant("0xFFFFFFFF"));
    EXPECT_EQ(message.getTreeItemUniqueId(), "");
    EXPECT_EQ(message.getKavrioProperty("dir"), QVariant("rx"));
    EXPECT_EQ(message.getKavrioProperty("type"), QVariant(QString()));
    // The list of accepted types is empty although fields are accepted; whether a child may enter
    // is answered by acceptTreeItemChild.
    EXPECT_EQ(message.getAcceptedChildTypes(), QStringList());
    EXPECT_TRUE(message.acceptTreeItemChild(QStringLiteral("field")));

    // One number in two spellings: the property and the caption use the 0x prefix and capitals,
    // while the unique id is bare lower-case hex, the form lookups in the handler need.
    message.setKavrioProperty("id", "0x1a2");
    EXPECT_EQ(message.getKavrioProperty("id"), QVariant("0x1A2"));
    EXPECT_EQ(message.getCaptionText(), "0x1A2");
    EXPECT_EQ(message.getTreeItemUniqueId(), "1a2");

    // Seconds in, whole milliseconds kept.
    EXPECT_EQ(message.setKavrioProperty("interval", "0.0015").toDouble(), 0.002);
    EXPECT_EQ(message.getInterval(), 2);
    EXPECT_EQ(message.setKavrioProperty("interval", "1e12").toDouble(), 2147483.647);

    EXPECT_EQ(message.setKavrioProperty("type", "extended"), QVariant("extended"));
    EXPECT_EQ(message.setKavrioProperty("type", ""), QVariant("standard"));
    log.clear();
    // Unknown text does not keep the previous value: the type falls back to standard and, below,
    // the direction to rx, each with one error.
    EXPECT_EQ(message.setKavrioProperty("type", "jumbo"), QVariant("standard"));
    EXPECT_EQ(log.texts(QvLog_Interface::Type_error), QStringList{"Message has unknown type 'jumbo'"});

    EXPECT_EQ(message.setKavrioProperty("dir", "tx"), QVariant("tx"));
    log.clear();
    EXPECT_EQ(message.setKavrioProperty("dir", "sideways"), QVariant("rx"));
    EXPECT_EQ(log.texts(QvLog_Interface::Type_error), QStringList{"Message has unknown dir 'sideways' value"});

    EXPECT_EQ(message.setKavrioProperty("stream", "true"), QVariant(true));
    EXPECT_EQ(message.setKavrioProperty("send-on-new-data", "true"), QVariant(true));
    EXPECT_EQ(message.setKavrioProperty("length", "8"), QVariant(8));

    // The same value again: nothing logged, nothing changed.
    log.clear();
    // The number 8 equals the value stored from the text "8", so the comparison is made after
    // conversion.
    message.setKavrioProperty("length", 8);
    message.setKavrioProperty("dir", "rx");
    EXPECT_TRUE(log.lines.isEmpty());
    EXPECT_FALSE(message.setKavrioProperty("colour", "red").isValid());
}

struct IntervalCase
{
    const char* seconds;
    int milliseconds;
};

void PrintTo(const IntervalCase& c, std::ostream* out)
{
    *out << c.seconds;
}

class MessageInterval : public ::testing::TestWithParam<IntervalCase>
{
};

// Seconds are read in single precision and rounded to whole milliseconds;
// the property reads back the milliseconds as seconds.
TEST_P(MessageInterval, IsKeptInWholeMilliseconds)
{
    const IntervalCase& c = GetParam();
    DataMessage message;
    message.setKavrioProperty("interval", c.seconds);
    EXPECT_EQ(message.getInterval(), c.milliseconds);
    // Compared exactly, so the getter has to form the same double product; dividing by 1000 could
    // differ in the last bit.
    EXPECT_EQ(message.getKavrioProperty("interval").toDouble(), c.milliseconds * 0.001);
}

// In single precision 0.5005 lies slightly above its decimal text, giving about 500.50002 ms and
// so 501, while 0.1255 lies slightly below, giving about 125.49999 ms and so 125. A negative
// interval is stored as it is.
INSTANTIATE_TEST_SUITE_P(
    Seconds, MessageInterval,
    ::testing::Values(IntervalCase{"0.0015", 2}, IntervalCase{"0.1", 100}, IntervalCase{"3600", 3600000},
                      IntervalCase{"-1", -1000},
                      // Half milliseconds written by hand round as the single-precision
                      // value lies, not as the decimal text reads.
                      IntervalCase{"0.5005", 501}, IntervalCase{"0.1255", 125}));

TEST(DataMessageItem, DuplicateIdentifierUnderOneHandlerIsRefused)
{
    HandlerFixture fixture;
    DataMessage* first = fixture.addMessage("0x1A", "rx");
    DataMessage* second = fixture.addMessage("0x1B", "rx");
    ASSERT_TRUE(first && second);

    LogCapture log;
    // 26 is 0x1A, the identifier of the first message. The comparison is by number, not by text,
    // and the refused message keeps 0x1B.
    second->setKavrioProperty("id", "26");
    EXPECT_EQ(second->getId(), 0x1Bu);
    EXPECT_EQ(log.texts(QvLog_Interface::Type_error), QStringList{"A message with the same id already exists (1a)"});

    // Its own identifier written another way finds the message itself.
    log.clear();
    first->setKavrioProperty("id", "26");
    EXPECT_EQ(first->getId(), 0x1Au);
    EXPECT_EQ(log.texts(QvLog_Interface::Type_error), QStringList{"A message with the same id already exists (1a)"});

    second->setKavrioProperty("id", "0x1C");
    // The handler's lookup has to follow the change: the new key finds the message and the old one
    // finds nothing.
    EXPECT_EQ(fixture.handler.findTreeItemChildByUniqueId("1c"), second);
    EXPECT_EQ(fixture.handler.findTreeItemChildByUniqueId("1b"), nullptr);
}

TEST(DataMessageItem, FieldsFollowTheDirectionAndKeepTheirSignal)
{
    // Declared before the fixture and therefore destroyed after it, so the field can still leave
    // its signal while the signal exists.
    RawSignal signal("speed", 16);
    HandlerFixture fixture;
    DataMessage* message = fixture.addMessage("1", "rx");
    DataMessage_Field* field = fixture.addField(message, &signal, 0);
    ASSERT_TRUE(field);
    // Direction 1 is rx: the field produces the signal's values through its output port. Direction
    // 0 is tx: it consumes them through its input port. A change of direction moves the connection
    // from one port to the other.
    EXPECT_EQ(field->getDirection(), 1);
    EXPECT_EQ(field->getOutputPort()->getSignal(), &signal);

    message->setKavrioProperty("dir", "tx");
    EXPECT_EQ(field->getDirection(), 0);
    EXPECT_EQ(field->getOutputPort()->getSignal(), nullptr);
    EXPECT_EQ(field->getInputPort()->getSignal(), &signal);
    EXPECT_EQ(signal.consumerPorts.size(), 1);
    EXPECT_TRUE(signal.producerPorts.isEmpty());

    message->setKavrioProperty("dir", "rx");
    EXPECT_EQ(field->getOutputPort()->getSignal(), &signal);
    EXPECT_TRUE(signal.consumerPorts.isEmpty());

    // A port that does not fit the direction is refused.
    LogCapture log;
    EXPECT_FALSE(field->connectInput(&signal));
    EXPECT_EQ(log.texts(QvLog_Interface::Type_error),
              QStringList{"DataMessage_Field::connectInput(speed): Field direction is RX, can not connect input"});

    // A new field takes the message's direction.
    auto* other = new DataMessage_Field();
    // Set to the opposite of the message's direction first, so that the 1 read below can only come
    // from entering the message.
    other->setDirection(0);
    ASSERT_TRUE(other->setTreeItemParent(message, 1));
    EXPECT_EQ(other->getDirection(), 1);

    // Renaming cuts the connection until the handler maps it again.
    field->setKavrioProperty("name", "speed2");
    EXPECT_EQ(field->getOutputPort()->getSignal(), nullptr);
    EXPECT_TRUE(signal.producerPorts.isEmpty());
}

TEST(DataMessageItem, FieldTakenOverToTxBuffersAsPacket)
{
    RawSignal signal("stream", 8);
    HandlerFixture fixture;
    DataMessage* message = fixture.addMessage("1", "rx");
    DataMessage_Field* field = fixture.addField(message, &signal, 0);
    ASSERT_TRUE(field);
    // Set while the field still receives. The field has to remember the flag itself; kept only in
    // the port of the moment, it would be lost when the direction changes.
    field->setKavrioProperty("buffer-as-pakcet", true);
    // The input port made for the new direction buffers as the field says.
    message->setKavrioProperty("dir", "tx");
    ASSERT_EQ(field->getInputPort()->getSignal(), &signal);
    EXPECT_TRUE(field->getInputPort()->isBufferMetaData());
}

TEST(DataMessageItem, FieldReportsAConnectionItCouldNotUndo)
{
    RawSignal first("first", 8);
    RawSignal second("second", 8);
    HandlerFixture fixture;
    DataMessage* message = fixture.addMessage("1", "rx");
    DataMessage_Field* field = fixture.addField(message, &first, 0);
    ASSERT_TRUE(field);
    // The signal no longer lists the field's port: the port cannot leave it.
    first.producerPorts.clear();
    LogCapture log;
    // Connecting to a new signal first leaves the old one. That step fails here, so the call stops
    // and the second signal gains no producer.
    EXPECT_FALSE(field->connectOutput(&second));
    EXPECT_EQ(log.texts(QvLog_Interface::Type_error),
              QStringList{"DataMessage_Field::connectOutput(first): ERROR can't create connection"});
    EXPECT_TRUE(second.producerPorts.isEmpty());
    // Restores the entry removed above, so that the field can leave the signal in the regular way
    // when the fixture goes.
    first.producerPorts.append(field->getOutputPort());
}

TEST(DataMessageItem, OnlyFieldsBecomeChildren)
{
    DataMessage message;
    // Lives on the stack: a refused insertion must leave it without a parent, or the message would
    // try to own it.
    DataMessage stranger;
    LogCapture log;
    EXPECT_FALSE(message.insertChild(0, &stranger));
    EXPECT_EQ(message.getTreeItemChildCount(), 0);
    EXPECT_EQ(stranger.getTreeItemParent(), nullptr);
    // first() needs a non-empty list, so this check has to stop the test when nothing was logged.
    ASSERT_FALSE(log.texts(QvLog_Interface::Type_error).isEmpty());
    EXPECT_TRUE(log.texts(QvLog_Interface::Type_error)
                    .first()
                    .startsWith("DataMessage::insertTreeItemChild() Consistency error, trying to add the field"));
}

TEST(DataMessageItem, TransmitListFollowsDirectionAndMembership)
{
    HandlerFixture fixture;
    DataMessage* message = fixture.addMessage("7", "tx");
    ASSERT_TRUE(message);
    EXPECT_EQ(fixture.handler.getTxMessages(), QList<DataMessage*>{message});

    LogCapture log;
    message->setKavrioProperty("dir", "rx");
    EXPECT_TRUE(fixture.handler.getTxMessages().isEmpty());
    // mid(1, 2) passes over the first debug line of the property change and compares the two that
    // come from the removal.
    EXPECT_EQ(log.texts(QvLog_Interface::Type_debug).mid(1, 2),
              (QStringList{"DataMessageHandler::removeFromTxList(7)",
                           "DataMessageHandler::removeFromTxList(): _txMessages.erase(id=7)"}));

    // Not listed: only the first line.
    log.clear();
    fixture.handler.removeFromTxList(message);
    EXPECT_EQ(log.texts(), QStringList{"DataMessageHandler::removeFromTxList(7)"});

    // Entering twice does not list it twice.
    message->setKavrioProperty("dir", "tx");
    // The change to tx has already listed the message, so this explicit call is the second entry.
    fixture.handler.addToTxList(message);
    EXPECT_EQ(fixture.handler.getTxMessages().size(), 1);

    // Leaving the handler takes it off the list.
    ASSERT_TRUE(message->setTreeItemParent(nullptr, 0));
    EXPECT_TRUE(fixture.handler.getTxMessages().isEmpty());
    // Once outside the handler the message has no owner but the test.
    delete message;
}

// One row for the bit position: the text, the value stored, and whether exactly one error is
// expected.
struct BitPosCase
{
    const char* text;
    quint32 stored;
    bool error;
};

void PrintTo(const BitPosCase& c, std::ostream* out)
{
    *out << c.text;
}

class FieldBitPos : public ::testing::TestWithParam<BitPosCase>
{
};

// A position from a file that lies outside every frame is kept as the
// largest position (the field sits out) and logged, never wrapped round.
TEST_P(FieldBitPos, IsStoredOrSentOutOfEveryFrame)
{
    const BitPosCase& c = GetParam();
    DataMessage_Field field;
    LogCapture log;
    field.setKavrioProperty("bit-pos", c.text);
    EXPECT_EQ(field.getBitPos(), c.stored);
    EXPECT_EQ(log.texts(QvLog_Interface::Type_error).size(), c.error ? 1 : 0);
}

// Wrapped to 32 bits, -5 would become 4294967291 and 4294967296 would become 0, which would put
// the field at the start of the frame. Both become 0xFFFFFFFF instead, as does a number too long
// for 64 bits. Text that is no number gives 0 without an error.
INSTANTIATE_TEST_SUITE_P(Texts, FieldBitPos,
                         ::testing::Values(BitPosCase{"12", 12, false}, BitPosCase{"abc", 0, false},
                                           BitPosCase{"-5", 0xFFFFFFFFu, true},
                                           BitPosCase{"4294967296", 0xFFFFFFFFu, true},
                                           BitPosCase{"99999999999999999999999", 0xFFFFFFFFu, true}));

// Keeps two results apart: the depth the port is given, and the text the property reads back. An
// empty warning means none may be logged.
struct BufferCase
{
    const char* buffer;
    int depth;
    const char* readBack;
    const char* warning;
};

void PrintTo(const BufferCase& c, std::ostream* out)
{
    *out << "buffer " << c.buffer;
}

class FieldBuffer : public ::testing::TestWithParam<BufferCase>
{
};

// A depth from a file beyond what the editor admits is kept as read but
// capped for the port, and the cap is reported with the field's name.
TEST_P(FieldBuffer, DepthBeyondTheLargestIsCappedAndReported)
{
    const BufferCase& c = GetParam();
    HandlerFixture fixture;
    // A tx message, because the buffer belongs to the input port, the one a sending field uses.
    DataMessage* message = fixture.addMessage("1", "tx");
    QDomDocument document;
    ASSERT_TRUE(document.setContent(
        QStringLiteral("<field name=\"grp.speed\" bit-pos=\"0\" buffer=\"%1\"/>").arg(c.buffer)));
    // Started before the import, since the cap is reported while the element is read.
    LogCapture log;
    auto* field = dynamic_cast<DataMessage_Field*>(
        message->importChildFromXmlX(document.documentElement(), Version(2, 38, 0), -1));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->inputPortBufferDepth(), c.depth);
    EXPECT_EQ(field->getKavrioProperty("buffer").toString(), QString(c.readBack));
    EXPECT_EQ(log.texts(QvLog_Interface::Type_warning), *c.warning ? QStringList{c.warning} : QStringList());
    EXPECT_TRUE(log.texts(QvLog_Interface::Type_error).isEmpty());
}

// 65536 itself is still admitted without a warning. For 100000 the port gets 65536 while the
// property keeps 100000, so the value read from the file is not lost.
INSTANTIATE_TEST_SUITE_P(
    Depths, FieldBuffer,
    ::testing::Values(BufferCase{"64", 64, "64", ""}, BufferCase{"65536", 65536, "65536", ""},
                      BufferCase{"100000", 65536, "100000",
                                 "Buffer 100000 of field 'grp.speed' is beyond 65536 bytes, 65536 bytes are used"}));

} // namespace

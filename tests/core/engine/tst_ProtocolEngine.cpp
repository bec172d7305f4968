/*
 * The tests here load small project XML texts into a protocol engine and check both directions of
 * its traffic. A number written to a value signal passes through the encoder and the plug-in's
 * core and comes out as a text line on the encoder output, while bytes written to the decoder
 * input come back as values or as default output. Tests built on the shared fixture call load()
 * when they need a project, then attach probes that write to signals and record what arrives, and
 * compare this with the captured messages and log lines. Further tests cover rewiring, bad input,
 * removal of signals, cores and engines, and the lifetime of the log sink.
 */
#include "DataItemPool.h"
#include "LogCapture.h"
#include "MessageCapture.h"
#include "PluginManager.h"
#include "Plugin_Protocol_Core.h"
#include "Plugin_Protocol_PortIn.h"
#include "ProtocolEngine.h"
#include "ProtocolEngineDecoder.h"
#include "ProtocolEngineEncoder.h"
#include "SignalFixtures.h"
#include "TestProject.h"
#include "Version.h"

#include <QDomDocument>
#include <QObject>

#include <gtest/gtest.h>

#include <limits>

namespace {

// Expected id of a name the type table does not know. The smallest int cannot collide with 0, the
// id of the empty name, nor with the ids 1 to 16384 of the known types.
constexpr int unknownTypeId = std::numeric_limits<int>::min();

// The plug-ins stay loaded across the tests (cores may outlive a test's
// last look-up) and are unloaded once at the end.
class UnloadPlugins : public ::testing::Environment
{
public:
    // GoogleTest calls this after the last test has finished, when the fixtures and the cores they
    // held are already gone.
    void TearDown() override { PluginManager::unloadAll(); }
};
// The initializer registers the environment before main() runs. GoogleTest takes ownership of the
// object, so it must not be deleted through this pointer.
const ::testing::Environment* const unloadPlugins = ::testing::AddGlobalTestEnvironment(new UnloadPlugins);

// Builds a whole project text with the signals placed before the engine section.
QString projectText(const QString& protocolSection)
{
    // The two-argument arg() fills both places in one pass, so a percent sign followed by a digit
    // inside the signal text is not taken for a placeholder.
    return QStringLiteral("<project>%1<protocolEngine>%2</protocolEngine></project>")
        .arg(QString::fromLatin1(testProtocolSignals), protocolSection);
}

// With no further attributes the core falls back on its default signals: the tests see it use x
// for the value, txStream and rxStream for the bytes, and rxOther for lines it does not decode.
const QString testProtocol = QStringLiteral(R"(<protocol plugin="PProtocol_Test::test"/>)");

QObject* testPlugin()
{
    // The counters are read from the object returned here, so comparing them works only as long as
    // this is the same instance the engine takes its cores from.
    return PluginManager::load(QStringLiteral("PProtocol_Test"));
}

// The count runs on from test to test because the plug-in stays loaded. Read it before the step
// under test and compare the difference, not the absolute number.
int deleteCoreCalls()
{
    return testPlugin()->property("deleteCoreCalls").toInt();
}

// The log capture exists before the engine, so the protocol log goes to it.
class ProtocolEngineTest : public ::testing::Test
{
protected:
    // A failing ASSERT leaves only this function, and the calling test goes on. Tests that
    // dereference the core or the engine may therefore need a check of their own after the call.
    void load(const QString& protocolSection = testProtocol)
    {
        ASSERT_TRUE(project.load(projectText(protocolSection)));
    }
    // Reads and writes the signal through the signal's own typed ports.
    std::unique_ptr<RecordingOwner> probe(const char* path)
    {
        // The path may lead into a structured signal: "r.f" is field f of register r.
        DataItem* signal = project.signal(QString::fromLatin1(path));
        // A signal that does not exist gives a null probe and no failure here, so callers must
        // name a signal they know to be there.
        if (!signal)
            return nullptr;
        auto owner = std::make_unique<RecordingOwner>(QStringLiteral("probe"));
        // A failed attach is recorded with the path, but the probe is still returned, and the test
        // runs on to its own checks.
        EXPECT_TRUE(owner->attach(signal)) << path;
        return owner;
    }

    // Members are destroyed in reverse order: the project with its engine goes first, while both
    // captures are still in place to take what is reported on the way down.
    LogCapture log;
    MessageCapture messages;
    TestProject project;
};

// --- The road through the engine ------------------------------------------------------------

TEST_F(ProtocolEngineTest, ValueWrittenToSignalIsEncodedIntoEncoderOutput)
{
    // The default section is used, so the names x and txStream below are the core's own choice.
    load();
    ASSERT_NE(project.core(), nullptr);
    DataItem* x = project.signal("x");
    ProtocolEngineEncoder* encoder = project.engine()->getEncoder();

    // The encoder reads x through a port bound to a handler of the core and
    // writes the encoder output signal.
    Signal_PortIn* port = encoder->getInputPort(x);
    ASSERT_NE(port, nullptr);
    ASSERT_NE(port->getProtocolPort(), nullptr);
    // The handler must belong to the project's core and not to the template core the engine keeps
    // as well.
    EXPECT_EQ(port->getProtocolPort()->getCore(), project.core());
    EXPECT_EQ(port->getProtocolPort()->getSignal(), x);
    EXPECT_EQ(encoder->getOutputPort()->getSignal(), project.signal("txStream"));

    auto writer = probe("x");
    auto sent = probe("txStream");
    writer->write(42);
    writer->write(7);
    // Each write gives a byte array of its own, in the order written. Comparing the list and not
    // the joined stream would show two lines merged into one.
    EXPECT_EQ(sent->byteArrays, QList<QByteArray>({"x=42\n", "x=7\n"}));
    // True needs the encoder output, the decoder input and the decoder default output to be
    // connected. These are the three that CheckWithNothingConnectedReportsAllThree finds missing.
    EXPECT_TRUE(project.engine()->checkConnection());
    EXPECT_TRUE(messages.texts(QtCriticalMsg).isEmpty());
    EXPECT_TRUE(messages.texts(QtWarningMsg).isEmpty());
}

TEST_F(ProtocolEngineTest, BytesWrittenToDecoderInputArriveDecoded)
{
    load();
    auto received = probe("rxStream");
    auto value = probe("x");
    auto other = probe("rxOther");

    // Lines may arrive in pieces; what is not a value line goes to the
    // default output.
    received->write(QByteArray("x=12"));
    // No line end has arrived yet, so "x=12" has to be held back. Decoding it now would give 12 in
    // place of the 123 that is still coming in.
    EXPECT_TRUE(value->values.isEmpty());
    // The "3" completes the first line to x=123. The line "hello" is no value line and goes to
    // rxOther, and x=0x10 is read as hexadecimal, giving 16.
    received->write(QByteArray("3\nhello\nx=0x10\n"));
    EXPECT_EQ(value->values, QVector<quint64>({123, 16}));
    // The signal keeps the last value decoded, so 123 has been replaced by 16.
    EXPECT_EQ(project.signal("x")->currentValue.value(), 16u);
    EXPECT_EQ(other->stream(), QByteArray("hello\n"));
}

// Encoder output and decoder input on one signal: neither stage reads back
// what the other writes, so nothing loops.
TEST_F(ProtocolEngineTest, EachStageExcludesTheOppositeStage)
{
    // Moving the encoder output to rxStream puts it on the same signal as the default decoder
    // input, which is the arrangement that could loop.
    load(R"(<protocol plugin="PProtocol_Test::test" encoder-output="rxStream"/>)");
    ProtocolEngine* engine = project.engine();
    DataItem* x = project.signal("x");
    DataItem* link = project.signal("rxStream");
    ASSERT_EQ(engine->getEncoder()->getOutputPort()->getSignal(), link);
    ASSERT_EQ(engine->getDecoder()->getInputPort()->getSignal(), link);
    // The exclusion is kept on the reading port and names the opposite stage as producer. Other
    // producers, such as the probes below, still get through.
    EXPECT_TRUE(engine->getEncoder()->getInputPort(x)->excludedProducers.contains(engine->getDecoder()));
    EXPECT_TRUE(engine->getDecoder()->getInputPort()->excludedProducers.contains(engine->getEncoder()));

    auto value = probe("x");
    auto wire = probe("rxStream");
    // Encoded, but the decoder does not decode its own engine's output.
    value->write(5);
    EXPECT_EQ(wire->stream(), QByteArray("x=5\n"));
    EXPECT_TRUE(value->values.isEmpty());

    // Decoded, but the encoder does not send the decoded value again.
    wire->byteArrays.clear();
    // The bytes come from a probe and not from the encoder, so the decoder accepts them, although
    // they travel over the same signal.
    wire->write(QByteArray("x=9\n"));
    EXPECT_EQ(value->values, QVector<quint64>{9});
    // An empty list shows that no "x=9" line came back from the encoder. It also relies on the
    // probe not recording its own write, since it has not asked for echoes.
    EXPECT_TRUE(wire->byteArrays.isEmpty());
}

TEST_F(ProtocolEngineTest, DecoderOutputsDoNotEcho)
{
    load();
    DataItem* x = project.signal("x");
    Signal_PortOut* port = project.engine()->getDecoder()->getOutputPort(x);
    ASSERT_NE(port, nullptr);
    EXPECT_FALSE(port->echoEnabled);
    EXPECT_FALSE(project.engine()->getDecoder()->isEcho());
    EXPECT_FALSE(project.engine()->getEncoder()->isEcho());
    EXPECT_TRUE(messages.contains(QtInfoMsg, "[2]Port connection done"));

    // A writer of x that wants echoes sees a decoded value once, through its
    // input port, and not a second time as an echo of the decoder's write.
    auto writer = probe("x");
    writer->echoEnabled = true;
    // The temporary probe lives to the end of this statement, so the write and its decoding are
    // complete before it goes.
    probe("rxStream")->write(QByteArray("x=3\n"));
    EXPECT_EQ(writer->values, QVector<quint64>{3});
}

// A number reaches the core's handler only when it was written into the
// encoded signal itself; what a register learns from a write into one of its
// fields is not sent again.
TEST_F(ProtocolEngineTest, NumbersReachTheHandlerOnlyWhenWrittenIntoTheSignalItself)
{
    // The register is added after loading, and the core does not use it by itself. The test makes
    // the encoder port for it by hand further down.
    load();
    QDomDocument document;
    ASSERT_TRUE(document.setContent(QStringLiteral(
        R"(<var name="r" type="register" data-size="8" offset="0">)"
        R"(<var name="f" type="bitfield" data-size="4" offset="0"/></var>)")));
    ASSERT_NE(project.pool()->importChildFromXmlX(document.documentElement(), Version(2, 38, 0), -1), nullptr);
    // Takes the place of the core's own handler. Signed and unsigned numbers land in the same
    // list, so the test need not know which overload the port picks for a register.
    struct Recorder : Plugin_Protocol_PortIn
    {
        Recorder(Plugin_Protocol_Core* core, Signal_PortIn* port, QList<quint64>& values)
            : Plugin_Protocol_PortIn(core, port)
            , values(values)
        {
        }
        void setValue(quint64 value) override { values.append(value); }
        void setValue(qint64 value) override { values.append(quint64(value)); }
        void setValue(float) override {}
        void setValue(QByteArray&) override {}
        void sendGetRequest() override {}
        // Held by reference, so the list must be alive for each write that reaches the handler.
        QList<quint64>& values;
    };
    QList<quint64> received;
    Signal_PortIn* port = project.core()->addEncoderInputPort(project.signal("r"));
    ASSERT_NE(port, nullptr);
    // The port hands the handler back to the core when it goes.
    port->setProtocolPort(new Recorder(project.core(), port, received));

    // Field f covers the low four bits of r, so writing 5 into it makes r itself 5. The register
    // changes, yet its handler must not be called.
    probe("r.f")->write(5);
    EXPECT_EQ(project.signal("r")->currentValue.value(), 5u);
    EXPECT_TRUE(received.isEmpty());
    // Written into r itself, the same kind of change does reach the handler, and with the full
    // eight-bit value.
    probe("r")->write(0x37);
    EXPECT_EQ(received, QList<quint64>{0x37});
}

TEST_F(ProtocolEngineTest, AddingTheSameSignalTwiceReturnsTheSamePort)
{
    load();
    Plugin_Protocol_Core* core = project.core();
    DataItem* x = project.signal("x");
    // Counted after loading, when the core has already made its ports. Equal counts at the end
    // then show that the calls in between found those ports and added none.
    const int consumers = x->consumerPorts.size();
    const int producers = x->producerPorts.size();

    Signal_PortIn* in = core->addEncoderInputPort(x);
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(core->addEncoderInputPort(x), in);
    EXPECT_EQ(core->getEncoderInputPort(x), in);
    Signal_PortOut* out = core->addDecoderOutputPort(x);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(core->addDecoderOutputPort(x), out);
    EXPECT_EQ(core->getDecoderOutputPort(x), out);
    // Offering every signal again changes nothing either.
    core->connectAllPorts();
    EXPECT_EQ(x->consumerPorts.size(), consumers);
    EXPECT_EQ(x->producerPorts.size(), producers);
    // The stages' own lists must not grow either, since a duplicate there would encode or decode x
    // twice.
    EXPECT_EQ(project.engine()->getEncoder()->getInputPorts().size(), 1);
    EXPECT_EQ(project.engine()->getDecoder()->getOutputPorts().size(), 1);
}

TEST_F(ProtocolEngineTest, GetRequestsOfDecodedSignalsGoThroughTheCore)
{
    load();
    DataItem* x = project.signal("x");
    DataItem* y = project.signal("y");
    auto sent = probe("txStream");

    // A get request is possible from the start, but the automatic one stays off until it is
    // switched on.
    EXPECT_TRUE(x->hasAutoGet());
    EXPECT_FALSE(x->isAutoGetEnabled());
    EXPECT_TRUE(x->setAutoGetEnabled(true));
    EXPECT_TRUE(x->isAutoGetEnabled());
    // The request is made on the signal, yet it leaves as bytes on the encoder output: the core
    // turns it into the line "x?".
    EXPECT_TRUE(x->sendGetRequest());
    EXPECT_EQ(sent->stream(), QByteArray("x?\n"));

    // A signal the core does not encode has no get request.
    EXPECT_FALSE(project.engine()->getDecoder()->hasAutoGet(y));
    EXPECT_FALSE(project.engine()->getDecoder()->sendGetRequest(y));
    EXPECT_FALSE(project.engine()->getDecoder()->setAutoGetEnabled(y, true));
}

TEST_F(ProtocolEngineTest, ChangingTheCoreSettingsRewiresThePorts)
{
    load();
    DataItem* x = project.signal("x");
    DataItem* y = project.signal("y");
    // The property carries the name of the XML attribute. Setting it acts at once, without loading
    // again: the ports on x go and those on y are made within this call.
    project.core()->setKavrioProperty("value-signal", "y");

    EXPECT_EQ(project.engine()->getEncoder()->getInputPort(x), nullptr);
    EXPECT_EQ(project.engine()->getDecoder()->getOutputPort(x), nullptr);
    // Checked before any probe is attached, so that the lists could hold nothing but ports of the
    // engine.
    EXPECT_TRUE(x->consumerPorts.isEmpty());
    EXPECT_TRUE(x->producerPorts.isEmpty());
    auto writer = probe("y");
    auto sent = probe("txStream");
    writer->write(3);
    EXPECT_EQ(sent->stream(), QByteArray("y=3\n"));
    EXPECT_NE(project.core()->getInputPort(y), nullptr);
}

TEST_F(ProtocolEngineTest, SignalAddedLaterIsOfferedToTheCore)
{
    // No signal z exists yet, so the core loads with its value signal unresolved and the encoder
    // gets no input.
    load(R"(<protocol plugin="PProtocol_Test::test" value-signal="z"/>)");
    EXPECT_TRUE(project.engine()->getEncoder()->getInputPorts().isEmpty());

    QDomDocument document;
    ASSERT_TRUE(document.setContent(QStringLiteral(R"(<var type="uint16" name="z"/>)")));
    // Importing into the pool is enough to get z wired. Nothing is called on the engine or the
    // core between this line and the write.
    ASSERT_NE(project.pool()->importChildFromXmlX(document.documentElement(), Version(2, 38, 0), -1), nullptr);
    auto sent = probe("txStream");
    probe("z")->write(11);
    EXPECT_EQ(sent->stream(), QByteArray("z=11\n"));
}

// --- The second "protocol" element ---------------------------------------------------------

TEST_F(ProtocolEngineTest, SecondProtocolElementReplacesAndReturnsTheFirstCore)
{
    // Read before load(), because the first core is handed back while the project is still
    // loading.
    const int deletedBefore = deleteCoreCalls();
    load(R"(<protocol plugin="PProtocol_Test::test"/><protocol plugin="PProtocol_Test::test" value-signal="y"/>)");
    ProtocolEngine* engine = project.engine();
    // An engine holds one core at a time, so the second element must not show up as a second
    // child.
    ASSERT_EQ(engine->getTreeItemChildCount(), 1);
    EXPECT_EQ(engine->getTreeItemChildAt(0), project.core());
    // The core that is left is the second one, since only that element sets this attribute.
    EXPECT_EQ(project.core()->getKavrioProperty("value-signal").toString(), "y");
    EXPECT_EQ(project.core()->getTreeItemParent(), engine);
    // The first core was handed back to its plug-in, without ports left on
    // its signal.
    EXPECT_EQ(deleteCoreCalls(), deletedBefore + 1);
    DataItem* x = project.signal("x");
    EXPECT_TRUE(x->consumerPorts.isEmpty());
    EXPECT_TRUE(x->producerPorts.isEmpty());

    auto sent = probe("txStream");
    probe("x")->write(1);
    // With the first core gone nothing encodes x any more, although x is still an ordinary signal
    // of the project.
    EXPECT_TRUE(sent->byteArrays.isEmpty());
    probe("y")->write(2);
    EXPECT_EQ(sent->stream(), QByteArray("y=2\n"));
    // Replacing a core is not treated as an error, so no critical message may appear.
    EXPECT_TRUE(messages.texts(QtCriticalMsg).isEmpty());
}

TEST_F(ProtocolEngineTest, RemovedCoreTakesItsPortsAlong)
{
    load();
    // Both probes are attached before the core goes. They stay on their signals, and the write
    // below shows that nothing links x to txStream any longer.
    auto writer = probe("x");
    auto sent = probe("txStream");
    const int deletedBefore = deleteCoreCalls();
    ProtocolEngine* engine = project.engine();

    engine->deleteTreeItemChild(project.core());
    EXPECT_EQ(engine->getCore(), nullptr);
    EXPECT_EQ(deleteCoreCalls(), deletedBefore + 1);
    EXPECT_TRUE(engine->getEncoder()->getInputPorts().isEmpty());
    EXPECT_TRUE(engine->getDecoder()->getOutputPorts().isEmpty());
    // The stage keeps an output port object without a core. Only its signal is null, so callers
    // can use the port without testing the pointer first.
    EXPECT_EQ(engine->getEncoder()->getOutputPort()->getSignal(), nullptr);
    writer->write(4);
    EXPECT_TRUE(sent->byteArrays.isEmpty());
    EXPECT_EQ(engine->getProtocolName(), QString());
    EXPECT_EQ(engine->getCaptionText(), QString());
}

// --- Type table ------------------------------------------------------------------------------

struct TypeCase
{
    const char* name;
    // The id as a plain int, which lets unknownTypeId stand in the same table as the real ids.
    int id;
};

class DataTypeIdTest : public ::testing::TestWithParam<TypeCase>
{
};

TEST_P(DataTypeIdTest, IdOfTypeName)
{
    ProtocolEngine engine;
    DataItemPool pool;
    const QString name = QString::fromLatin1(GetParam().name);
    engine.setDataItemPool(&pool);
    EXPECT_EQ(int(engine.getDataTypeId(name)), GetParam().id);
    // A name is allowed exactly when it has an id. The empty name therefore counts as allowed,
    // since its id 0 is not the unknown one.
    EXPECT_EQ(engine.isDataTypeAllowed(name), GetParam().id != unknownTypeId);
}

// The ids are powers of two in the alphabetical order of the names: bit is first with 1, register
// seventh with 64 and uint8 fifteenth with 16384. The empty name has id 0. "Uint8" shows that
// upper and lower case differ, and "signals" is not a type name here.
INSTANTIATE_TEST_SUITE_P(ProtocolEngine, DataTypeIdTest,
                         ::testing::Values(TypeCase{"", 0}, TypeCase{"unknown", unknownTypeId},
                                           TypeCase{"Uint8", unknownTypeId}, TypeCase{"signals", unknownTypeId},
                                           TypeCase{"bit", 1}, TypeCase{"bitfield", 2}, TypeCase{"char", 4},
                                           TypeCase{"device", 8}, TypeCase{"float", 16}, TypeCase{"group", 32},
                                           TypeCase{"register", 64}, TypeCase{"sint16", 128},
                                           TypeCase{"sint32", 256}, TypeCase{"sint64", 512},
                                           TypeCase{"sint8", 1024}, TypeCase{"uint16", 2048},
                                           TypeCase{"uint32", 4096}, TypeCase{"uint64", 8192},
                                           TypeCase{"uint8", 16384}));

// Without a pool even the empty name is unknown, although it gets id 0 as soon as a pool is set.
TEST(ProtocolEngineTypes, TableIsEmptyUntilAPoolIsSet)
{
    ProtocolEngine engine;
    EXPECT_EQ(int(engine.getDataTypeId(QString())), unknownTypeId);
    EXPECT_FALSE(engine.isDataTypeAllowed(QString()));
}

// --- Bad input --------------------------------------------------------------------------------

struct BadInputCase
{
    // Becomes part of the test's name, so it must be unique and made of letters, digits and
    // underscores only.
    const char* label;
    const char* protocolSection;
    QtMsgType messageType;
    // Each text listed must be found with the type above. Further messages do not fail the case,
    // and an empty list checks nothing, in which case the type has no effect.
    QStringList messages;
    // The lines expected in the log sink (protocol log and engine).
    QStringList logLines;
    // A core was made (its own signal wiring is what went wrong).
    bool hasCore;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// type. Failures then show the label and not the raw bytes of the struct.
void PrintTo(const BadInputCase& c, std::ostream* os)
{
    *os << c.label;
}

// The parameter comes in through WithParamInterface because the fixture is already a Test.
// TestWithParam would bring in a second Test base.
class ProtocolBadInputTest : public ProtocolEngineTest, public ::testing::WithParamInterface<BadInputCase>
{
};

TEST_P(ProtocolBadInputTest, ReportedAndTheRestLoads)
{
    const BadInputCase& c = GetParam();
    load(QString::fromLatin1(c.protocolSection));

    // The project loaded: every signal, the engine, and the core when one
    // could be made.
    ASSERT_NE(project.engine(), nullptr);
    // The pool must hold its five signals whatever is wrong in the protocol section.
    EXPECT_EQ(project.pool()->getTreeItemChildCount(), 5);
    // A wrong signal name or type costs only the port concerned, so those cases keep their core. A
    // plug-in, kind or element that cannot be resolved leaves the engine without one.
    EXPECT_EQ(project.core() != nullptr, c.hasCore);
    for (const QString& text : c.messages)
        EXPECT_TRUE(messages.contains(c.messageType, text)) << qPrintable(text) << "\nin\n"
                                                           << qPrintable(messages.texts().join('\n'));
    for (const QString& text : c.logLines)
        EXPECT_TRUE(log.contains(text)) << qPrintable(text) << "\nin\n" << qPrintable(log.texts().join('\n'));
}

// Reported in addition to the actual reason when an element yields no core, which is why most
// cases without a core list two texts.
const QString unknownProtocol = QStringLiteral("Protocol engine item 'protocol' unknown.");

// The plugin attribute is read as plug-in name and kind, parted by "::". In
// "PProtocol_Test::test::more" the third part is dropped and the core loads. "PProtocol_Test"
// alone has an empty kind, so its message ends in "::". A missing or empty attribute makes the
// engine look for PProtocol_Basic, and the case expects the message that this plug-in is not
// loaded. The wiring cases differ in where they report: some as Qt warnings, some in the protocol
// log.
INSTANTIATE_TEST_SUITE_P(
    ProtocolEngine, ProtocolBadInputTest,
    ::testing::Values(
        BadInputCase{"UnknownPlugin",
                     R"(<protocol plugin="PProtocol_Missing::test"/>)",
                     QtCriticalMsg,
                     {"ProtocolEngine::createTreeItem: plugin not loaded PProtocol_Missing", unknownProtocol},
                     {},
                     false},
        BadInputCase{"NotAProtocolPlugin",
                     R"(<protocol plugin="PProtocol_NoInterface::test"/>)",
                     QtCriticalMsg,
                     {"ProtocolEngine::createTreeItem: plugin not loaded PProtocol_NoInterface", unknownProtocol},
                     {},
                     false},
        BadInputCase{"NoPluginAttributeMeansTheBasicGenericProtocol",
                     R"(<protocol/>)",
                     QtCriticalMsg,
                     {"ProtocolEngine::createTreeItem: plugin not loaded PProtocol_Basic", unknownProtocol},
                     {},
                     false},
        BadInputCase{"EmptyPluginAttributeMeansTheBasicGenericProtocol",
                     R"(<protocol plugin=""/>)",
                     QtCriticalMsg,
                     {"ProtocolEngine::createTreeItem: plugin not loaded PProtocol_Basic", unknownProtocol},
                     {},
                     false},
        BadInputCase{"PartsAfterTheKindAreIgnored",
                     R"(<protocol plugin="PProtocol_Test::test::more"/>)",
                     QtCriticalMsg,
                     {},
                     {},
                     true},
        BadInputCase{"UnknownProtocolKind",
                     R"(<protocol plugin="PProtocol_Test::nope"/>)",
                     QtCriticalMsg,
                     {"ProtocolEngine::createTreeItem: plugin core not loaded PProtocol_Test::nope", unknownProtocol},
                     {},
                     false},
        BadInputCase{"ProtocolWithoutKind",
                     R"(<protocol plugin="PProtocol_Test"/>)",
                     QtCriticalMsg,
                     {"ProtocolEngine::createTreeItem: plugin core not loaded PProtocol_Test::", unknownProtocol},
                     {},
                     false},
        BadInputCase{"UnknownElement",
                     R"(<decoder/>)",
                     QtCriticalMsg,
                     {"Protocol engine item 'decoder' unknown."},
                     {},
                     false},
        BadInputCase{"EncoderOutputSignalMissing",
                     R"(<protocol plugin="PProtocol_Test::test" encoder-output="missing"/>)",
                     QtWarningMsg,
                     {"Encoder output (Encoder: Test) not connected"},
                     {},
                     true},
        BadInputCase{"DecoderInputSignalOfWrongType",
                     R"(<protocol plugin="PProtocol_Test::test" decoder-input="y"/>)",
                     QtWarningMsg,
                     {"Decoder input (Decoder: Test) not connected"},
                     {"Test protocol: signal 'y' is of type 'uint16', expected 'char'"},
                     true},
        BadInputCase{"DecoderDefaultOutputMissing",
                     R"(<protocol plugin="PProtocol_Test::test" decoder-default-output="missing"/>)",
                     QtWarningMsg,
                     {},
                     {"Decoder default output (Decoder: Test) not connected"},
                     true},
        BadInputCase{"ValueSignalOfWrongType",
                     R"(<protocol plugin="PProtocol_Test::test" value-signal="txStream"/>)",
                     QtWarningMsg,
                     {},
                     {"Test protocol: signal 'txStream' is of type 'char', expected 'uint16'"},
                     true}),
    [](const ::testing::TestParamInfo<BadInputCase>& info) { return std::string(info.param.label); });

// A bad element does not keep a good one after it from loading.
TEST_F(ProtocolEngineTest, GoodProtocolAfterBadOneLoads)
{
    load(R"(<protocol plugin="PProtocol_Missing::test"/><protocol plugin="PProtocol_Test::test"/>)");
    ASSERT_NE(project.core(), nullptr);
    auto sent = probe("txStream");
    probe("x")->write(8);
    // The line comes out once, so the failed first element has left nothing behind that disturbs
    // the second.
    EXPECT_EQ(sent->stream(), QByteArray("x=8\n"));
}

// A set operation on a signal that makes no port (a group) leaves an
// unconnected byte-stream port in place, so later writes and checks find a
// port; offering the signals again restores the wiring.
struct PortFailureCase
{
    const char* label;
    // A plain function pointer, so the lambdas in the table must not capture anything.
    bool (*set)(Plugin_Protocol_Core* core, DataItem* signal);
    // Returns the common base of input and output ports, so one table serves both. The lambdas
    // have to spell out this return type, because a lambda returning the derived pointer would not
    // convert to this function pointer.
    const Signal_Port* (*port)(Plugin_Protocol_Core* core);
    // The signal the port was on before.
    const char* previousSignal;
    const char* message;
};

void PrintTo(const PortFailureCase& c, std::ostream* os)
{
    *os << c.label;
}

class ProtocolPortFailureTest : public ProtocolEngineTest, public ::testing::WithParamInterface<PortFailureCase>
{
};

TEST_P(ProtocolPortFailureTest, UnconnectedPortTakesThePlace)
{
    const PortFailureCase& c = GetParam();
    load();
    QDomDocument document;
    ASSERT_TRUE(document.setContent(QStringLiteral(R"(<var type="group" name="g"/>)")));
    // The cast gives null both when the import fails and when the new item is not a signal, so the
    // one check below covers both.
    DataItem* group = dynamic_cast<DataItem*>(
        project.pool()->importChildFromXmlX(document.documentElement(), Version(2, 38, 0), -1));
    ASSERT_NE(group, nullptr);
    Plugin_Protocol_Core* core = project.core();
    DataItem* previous = project.signal(c.previousSignal);

    // The group exists and is a valid signal object. It is refused only because it makes no port.
    EXPECT_FALSE(c.set(core, group));
    EXPECT_TRUE(messages.contains(QtCriticalMsg, QString::fromLatin1(c.message)))
        << qPrintable(messages.texts().join('\n'));
    ASSERT_NE(c.port(core), nullptr);
    EXPECT_EQ(c.port(core)->getSignal(), nullptr);
    // The former signal is released even though the new one was refused: a failed set does not
    // fall back to the old connection.
    EXPECT_TRUE(previous->producerPorts.isEmpty());
    EXPECT_TRUE(previous->consumerPorts.isEmpty());
    EXPECT_FALSE(core->checkConnection());
    // These writes have no expectation of their own. They show that writing through an unconnected
    // port returns normally.
    core->writeToEncoderOutput(QByteArray("a\n"));
    core->writeToDecoderDefaultOutput(QByteArray("b\n"));

    // The core's settings still name the original signal, so offering the signals again puts the
    // port back on it.
    core->refreshConnections();
    EXPECT_EQ(c.port(core)->getSignal(), previous);
    EXPECT_TRUE(core->checkConnection());
}

// One case for each of the three single ports of the core. The ports for value signals are made by
// add operations and are covered by the next test.
INSTANTIATE_TEST_SUITE_P(
    ProtocolEngine, ProtocolPortFailureTest,
    ::testing::Values(
        PortFailureCase{
            "EncoderOutput",
            [](Plugin_Protocol_Core* core, DataItem* signal) { return core->setEncoderOutputPort(signal); },
            [](Plugin_Protocol_Core* core) -> const Signal_Port* { return core->getEncoderOutputPort(); },
            "txStream", "ProtocolEngineEncoder::setOutputPort(Encoder: Test): ERROR can't create port"},
        PortFailureCase{
            "DecoderInput",
            [](Plugin_Protocol_Core* core, DataItem* signal) { return core->setDecoderInputPort(signal); },
            [](Plugin_Protocol_Core* core) -> const Signal_Port* { return core->getDecoderInputPort(); },
            "rxStream", "ProtocolEngineDecoder::setInputPort(Decoder: Test): ERROR can't create create port"},
        PortFailureCase{
            "DecoderDefaultOutput",
            [](Plugin_Protocol_Core* core, DataItem* signal) { return core->setDecoderDefaultOutputPort(signal); },
            [](Plugin_Protocol_Core* core) -> const Signal_Port* { return core->getDecoderDefaultOutputPort(); },
            "rxOther", "ProtocolEngineDecoder::setDefaultOutputPort(Decoder: Test): ERROR can't create port"}),
    [](const ::testing::TestParamInfo<PortFailureCase>& info) { return std::string(info.param.label); });

TEST_F(ProtocolEngineTest, AddOperationsOnASignalWithoutPortsAddNothing)
{
    // No signal is called "none", so the stages start with no value ports, and the empty lists at
    // the end mean that nothing was added.
    load(R"(<protocol plugin="PProtocol_Test::test" value-signal="none"/>)");
    DataItemPool* pool = project.pool();
    Plugin_Protocol_Core* core = project.core();
    // The pool is itself a data item and can be passed as a signal, but it makes no ports. The add
    // operations answer with null and, unlike the set operations, put no unconnected port in its
    // place.
    EXPECT_EQ(core->addEncoderInputPort(pool), nullptr);
    EXPECT_EQ(core->addDecoderOutputPort(pool), nullptr);
    EXPECT_TRUE(project.engine()->getEncoder()->getInputPorts().isEmpty());
    EXPECT_TRUE(project.engine()->getDecoder()->getOutputPorts().isEmpty());
}

TEST_F(ProtocolEngineTest, CheckWithNothingConnectedReportsAllThree)
{
    ProtocolEngine engine;
    EXPECT_FALSE(engine.checkConnection());
    // The names end after the colon because an engine without a core has an empty protocol name.
    // The comparison is exact, so these two warnings must come in this order with no other, while
    // the third goes to the protocol log.
    EXPECT_EQ(messages.texts(QtWarningMsg),
              QStringList({"Encoder output (Encoder: ) not connected", "Decoder input (Decoder: ) not connected"}));
    EXPECT_EQ(log.texts(QvLog_Interface::Type_warning), QStringList{"Decoder default output (Decoder: ) not connected"});
}

TEST_F(ProtocolEngineTest, OnlyProtocolCoresBecomeChildren)
{
    ProtocolEngine engine;
    TestProjectRoot stranger;
    // The item must be refused without being adopted. It lives on the stack, so an engine that
    // took ownership would delete an object it does not own.
    EXPECT_FALSE(engine.insertChild(0, &stranger));
    EXPECT_FALSE(messages.texts(QtCriticalMsg).filter("is not a protocol core").isEmpty());
    EXPECT_EQ(engine.getTreeItemChildCount(), 0);
    EXPECT_EQ(stranger.getTreeItemParent(), nullptr);
}

// --- Lifecycle --------------------------------------------------------------------------------------

TEST_F(ProtocolEngineTest, TreeItemFaceOfEngineAndCore)
{
    load();
    ProtocolEngine* engine = project.engine();
    Plugin_Protocol_Core* core = project.core();
    EXPECT_EQ(engine->getObjectGroup(), "Protocol engine");
    // The caption joins plug-in name and protocol name with a dot. The protocol name "Test" is not
    // the kind "test", which is what the XML and getObjectType() use.
    EXPECT_EQ(engine->getCaptionText(), "PProtocol_Test.Test");
    EXPECT_EQ(engine->getProtocolName(), "Test");
    EXPECT_EQ(engine->getEncoder()->name(), "Encoder: Test");
    EXPECT_EQ(engine->getDecoder()->name(), "Decoder: Test");
    EXPECT_EQ(engine->indexOfTreeItemChild(core), 0);
    EXPECT_EQ(core->getTreeItemUniqueId(), "core");
    EXPECT_EQ(core->getObjectGroup(), "Plugin protocol core");
    EXPECT_EQ(core->getObjectType(), "test");
    EXPECT_EQ(core->getElementName(), "protocol");
    EXPECT_TRUE(core->isTreeItemScopeRoot());
    // The engine offers the protocols of the plug-ins as its child templates.
    EXPECT_TRUE(engine->acceptTreeItemChild(QStringLiteral("test")));
    EXPECT_TRUE(engine->getAcceptedChildTypes().contains("test"));

    // The core's edit notifications reach the engine's.
    int started = 0;
    // The signal is watched on the engine but raised on the core, so a count of one shows that it
    // is passed on, and only once.
    QObject::connect(engine, &AbstractTreeItemQObject::startEditProperty, [&started] { ++started; });
    core->notifyStartEditProperty();
    EXPECT_EQ(started, 1);
}

TEST_F(ProtocolEngineTest, HooksRunOnLoadAndClose)
{
    load();
    // Held as a QObject because the counters are read as Qt properties. The test then needs no
    // class declaration from the plug-in.
    QObject* core = project.core();
    EXPECT_EQ(core->property("afterLoadCalls").toInt(), 1);
    EXPECT_EQ(core->property("beforeCloseCalls").toInt(), 0);
    // Called on the engine, which has to pass it on to its core. The load hook above arrived the
    // same way, without a call from the test.
    project.engine()->executeBeforeConfigurationClose();
    EXPECT_EQ(core->property("beforeCloseCalls").toInt(), 1);
}

TEST_F(ProtocolEngineTest, DestroyingTheEngineRemovesEveryPortAndReturnsTheCores)
{
    load();
    DataItem* x = project.signal("x");
    DataItem* tx = project.signal("txStream");
    // Read after loading, so the difference counts only cores returned by the engine's end. It is
    // two here, while RemovedCoreTakesItsPortsAlong sees one, because there the engine lives on
    // and keeps its template core.
    const int deletedBefore = deleteCoreCalls();
    ProtocolEngine* engine = project.engine();
    // The ports must exist at this point, or the empty lists below would prove nothing.
    ASSERT_FALSE(x->consumerPorts.isEmpty());

    // The engine goes while the signals stay.
    project.root->deleteTreeItemChild(engine);
    EXPECT_TRUE(x->consumerPorts.isEmpty());
    EXPECT_TRUE(x->producerPorts.isEmpty());
    EXPECT_TRUE(tx->producerPorts.isEmpty());
    EXPECT_TRUE(project.signal("rxStream")->consumerPorts.isEmpty());
    EXPECT_TRUE(project.signal("rxOther")->producerPorts.isEmpty());
    // The core and the template core went back to the plug-in.
    EXPECT_EQ(deleteCoreCalls(), deletedBefore + 2);
    EXPECT_TRUE(messages.texts(QtCriticalMsg).isEmpty());
}

// A signal that goes while the engine lives takes the engine's ports on it
// along (the stages answer the signal's disconnect), and the engine goes on
// working with the signals that are left.
struct SignalRemovedCase
{
    const char* signal;
    // Expected result of checkConnection() after the removal. It looks at the three byte-stream
    // ports only, so losing x leaves it true and losing any of the other three signals makes it
    // false.
    bool stillConnected;
};

class ProtocolSignalRemovedTest : public ProtocolEngineTest, public ::testing::WithParamInterface<SignalRemovedCase>
{
};

TEST_P(ProtocolSignalRemovedTest, EnginePortsLeaveTheSignal)
{
    load();
    ProtocolEngine* engine = project.engine();
    DataItem* removed = project.signal(GetParam().signal);
    ASSERT_NE(removed, nullptr);
    // The removal starts at the pool, with no call to the engine, so the stages have to let go of
    // the signal by themselves.
    project.pool()->deleteTreeItemChild(removed);
    EXPECT_EQ(project.signal(GetParam().signal), nullptr);
    EXPECT_TRUE(messages.texts(QtCriticalMsg).isEmpty()) << qPrintable(messages.texts().join('\n'));

    // Compared as addresses only: the signal is gone.
    const void* gone = removed;
    for (const Signal_Port* port : engine->getEncoder()->getInputPorts())
        EXPECT_NE(port->getSignal(), gone);
    for (const Signal_Port* port : engine->getDecoder()->getOutputPorts())
        EXPECT_NE(port->getSignal(), gone);
    // The three single ports are dereferenced without a check: they must still be there after
    // their signal has gone, only without it.
    EXPECT_NE(engine->getEncoder()->getOutputPort()->getSignal(), gone);
    EXPECT_NE(engine->getDecoder()->getInputPort()->getSignal(), gone);
    EXPECT_NE(engine->getDecoder()->getDefaultOutputPort()->getSignal(), gone);
    EXPECT_EQ(engine->checkConnection(), GetParam().stillConnected);

    // The signals that are left are driven once more, with no expectation but a normal return.
    // With rxOther removed, for instance, "hello" is sent to a default output that has no signal.
    if (project.signal("x"))
        probe("x")->write(2);
    if (project.signal("rxStream"))
        probe("rxStream")->write(QByteArray("x=1\nhello\n"));
}

INSTANTIATE_TEST_SUITE_P(ProtocolEngine, ProtocolSignalRemovedTest,
                         ::testing::Values(SignalRemovedCase{"x", true}, SignalRemovedCase{"txStream", false},
                                           SignalRemovedCase{"rxStream", false},
                                           SignalRemovedCase{"rxOther", false}),
                         [](const ::testing::TestParamInfo<SignalRemovedCase>& info) {
                             // The signal name doubles as the test's name, so a path with a dot
                             // could not be used in this table.
                             return std::string(info.param.signal);
                         });

// Stages destroyed with ports still on signals say so, and take the ports
// off the signals all the same: left listed they would be written to after
// their owner is gone.
TEST_F(ProtocolEngineTest, StageDestroyedWithPortsReportsAndReleasesThem)
{
    load();
    DataItem* y = project.signal("y");
    {
        // These stages come on top of the engine's own pair. The core does not use y, so the port
        // lists of y hold only what is added here, and closing the scope destroys both stages with
        // their ports still attached.
        ProtocolEngineEncoder encoder(project.engine());
        ProtocolEngineDecoder decoder(project.engine());
        ASSERT_NE(encoder.addInputPort(y), nullptr);
        ASSERT_NE(decoder.addOutputPort(y), nullptr);
    }
    EXPECT_TRUE(messages.contains(
        QtCriticalMsg,
        "ProtocolEngineEncoder::~ProtocolEngineEncoder(Encoder: Test):Expecting all inputs to be disconnected"));
    EXPECT_TRUE(messages.contains(
        QtCriticalMsg,
        "ProtocolEngineDecoder::~ProtocolEngineDecoder(Decoder: Test):Expecting all output to be disconnected"));
    EXPECT_TRUE(y->consumerPorts.isEmpty());
    EXPECT_TRUE(y->producerPorts.isEmpty());
    // Nothing may still be listed on y at this point. The write would otherwise call into a stage
    // that no longer exists.
    probe("y")->write(1);
}

// Uses no fixture, because the test has to decide itself when the log capture appears and when it
// goes.
TEST(ProtocolLog, SinkFollowsTheLiveEngines)
{
    {
        // Stands for the program's sink, which lives as long as the program.
        LogCapture log;
        {
            ProtocolEngine first;
            EXPECT_EQ(Plugin_Protocol_Core::logSink(), &log);
            {
                // The second engine goes before the first. Its end must not take away the sink
                // that the first one still uses.
                ProtocolEngine second;
                Plugin_Protocol_Core::log(QvLog_Interface::Type_info, QStringLiteral("line"));
            }
            // One engine still lives.
            EXPECT_EQ(Plugin_Protocol_Core::logSink(), &log);
        }
        // The program's sink stays in use after the last engine: what a
        // plug-in writes then is not lost.
        EXPECT_EQ(Plugin_Protocol_Core::logSink(), &log);
        Plugin_Protocol_Core::log(QvLog_Interface::Type_info, QStringLiteral("late"));
        // Both lines arrive in order: "line" was written while two engines lived, "late" when
        // there was none.
        EXPECT_EQ(log.texts(), QStringList({"line", "late"}));
    }
    // Without a program sink the engines use the do-nothing sink, which goes
    // with the last of them; lines are dropped before and after.
    ASSERT_EQ(qvLog, nullptr);
    {
        ProtocolEngine engine;
        ASSERT_NE(Plugin_Protocol_Core::logSink(), nullptr);
        Plugin_Protocol_Core::log(QvLog_Interface::Type_info, QStringLiteral("dropped"));
    }
    // The sink pointer is reset together with the sink, so the log call after this finds none and
    // drops its line.
    EXPECT_EQ(Plugin_Protocol_Core::logSink(), nullptr);
    Plugin_Protocol_Core::log(QvLog_Interface::Type_info, QStringLiteral("dropped"));
}

TEST(ProtocolPortIn, HandlerOfUnconnectedPortHasNoSignal)
{
    // An engine without a project already has a decoder input port, but no signal on it.
    ProtocolEngine engine;
    struct Handler : Plugin_Protocol_PortIn
    {
        using Plugin_Protocol_PortIn::Plugin_Protocol_PortIn;
        void setValue(quint64) override {}
        void setValue(qint64) override {}
        void setValue(float) override {}
        void setValue(QByteArray&) override {}
        void sendGetRequest() override {}
    };
    // Declared after the engine, so the handler is destroyed first, while the port it refers to
    // still exists. The signal is asked of the port, so the null core plays no part in the answer.
    Handler handler(nullptr, engine.getDecoder()->getInputPort());
    EXPECT_EQ(handler.getSignal(), nullptr);
}

} // namespace

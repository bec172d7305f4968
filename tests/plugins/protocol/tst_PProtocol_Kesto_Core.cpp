// The Kesto core on its own byte streams: the frame texts against a CRC-8
// written here, the answer cycle as a table of line sequences, and what the
// core does with bad answers, a silent target, a full queue, addresses a
// frame cannot carry and a project saved without auto-get.
#include "KestoFixture.h"
#include "KestoSimulator.h"

#include "PProtocol_Kesto_Core.h"
#include "PProtocol_Kesto_Frame.h"
#include "Version.h"

#include <QStringList>

#include <ostream>
#include <string>
#include <vector>

namespace {

using Core = PProtocol_Kesto_Core;

const char* const timeoutText = "PProtocol_Kesto_Core: romote ECU answer timeout";

// --- Frame texts ---------------------------------------------------------------------------

struct FrameCase
{
    const char* label;
    quint32 word;
    QByteArray text;
};

TEST(KestoFrame, TextsMatchAnIndependentCrc)
{
    const FrameCase cases[] = {
        {"write a=0x05 d=0x1234", PProtocol_Kesto_Frame::writeWord(0x05, 0x1234), "940b1234"},
        {"address 0x05", PProtocol_Kesto_Frame::addressWord(0x05), "d0000005"},
        {"data 0x1234", PProtocol_Kesto_Frame::dataWord(0x1234), "5b001234"},
        {"write a=0 d=0", PProtocol_Kesto_Frame::writeWord(0, 0), "44010000"},
        {"write a=0x7F d=0xFFFF", PProtocol_Kesto_Frame::writeWord(0x7F, 0xFFFF), "d2ffffff"},
        // Only the low 16 bits of a value reach a frame.
        {"write a=0x05 d=0x12345", PProtocol_Kesto_Frame::writeWord(0x05, 0x12345), KestoSimulator::frame(0x0b2345)},
        {"data 0x12345", PProtocol_Kesto_Frame::dataWord(0x12345), KestoSimulator::frame(0x002345)},
    };
    for (const FrameCase& c : cases) {
        EXPECT_EQ(PProtocol_Kesto_Frame::text(c.word), c.text) << c.label;
        EXPECT_EQ(KestoSimulator::frame(c.word), c.text) << c.label;
    }
    // Every word of 24 bits against the bitwise CRC, a stride through them.
    for (quint32 word = 0; word < 0x1000000; word += 4099)
        ASSERT_EQ(PProtocol_Kesto_Frame::text(word), KestoSimulator::frame(word)) << word;
}

TEST(KestoFrame, ParsesOnlyFrameTexts)
{
    quint32 value = 7;
    EXPECT_TRUE(PProtocol_Kesto_Frame::parse(QStringLiteral("940B1234"), value));
    EXPECT_EQ(value, 0x940b1234u);
    for (const char* bad : {"", "940b12345", "0x1234", "12 4", "-1", "+1", "g0", "１２"}) {
        value = 7;
        EXPECT_FALSE(PProtocol_Kesto_Frame::parse(QString::fromUtf8(bad), value)) << bad;
        EXPECT_EQ(value, 7u) << bad;
    }
}

// --- The answer cycle ------------------------------------------------------------------------

QByteArray frame(quint32 word)
{
    return KestoSimulator::frame(word);
}
QByteArray readLine(quint32 address)
{
    return "R " + frame(address) + "\n";
}
QByteArray writeLine(quint32 address, quint32 data)
{
    return "W " + frame(KestoSimulator::writeWord(address, data)) + "\n";
}

// One step: an action, what must leave on data-out because of it, and the
// state after it. Actions: "get <signal>", "set <signal> <value>", or
// "line <text>" from the target.
struct Step
{
    std::string action;
    QByteArray sent;
    int state;
};

struct CycleCase
{
    const char* label;
    std::vector<Step> steps;
    // Values that reached ecu.r05 from the protocol.
    QVector<quint64> r05;
};

void PrintTo(const CycleCase& c, std::ostream* os)
{
    *os << c.label;
}

// A whole read of r05 answered with the given frames.
std::vector<Step> readOfR05(const QByteArray& firstEcho, const QByteArray& answer, int endState = 0)
{
    return {{"get ecu.r05", readLine(5), 1},
            {"line E " + firstEcho.toStdString(), "", 2},
            {"line S " + frame(0).toStdString(), readLine(5), 3},
            {"line E " + frame(5).toStdString(), "", 4},
            {"line S " + answer.toStdString(), "", endState}};
}

std::vector<CycleCase> cycleCases()
{
    std::vector<CycleCase> cases;
    cases.push_back({"Read", readOfR05(frame(5), frame(0x1234)), {0x1234}});
    cases.push_back({"Write",
                     {{"set ecu.r05 4660", writeLine(5, 0x1234), 5},
                      {"line E " + frame(KestoSimulator::writeWord(5, 0x1234)).toStdString(), "", 6},
                      {"line S " + frame(0).toStdString(), "", 0}},
                     {}});
    cases.push_back({"ErrorBit22LeavesTheSignal", readOfR05(frame(5), frame(0x401234)), {}});
    cases.push_back({"ErrorBit23LeavesTheSignal", readOfR05(frame(5), frame(0x801234)), {}});
    cases.push_back({"AddressBitsInTheEchoLeaveTheSignal",
                     readOfR05(frame(KestoSimulator::writeWord(5, 0x1234)), frame(0x1234)), {}});
    cases.push_back({"SecondEchoInState2Resets",
                     {{"get ecu.r05", readLine(5), 1},
                      {"line E " + frame(5).toStdString(), "", 2},
                      {"line E " + frame(5).toStdString(), "", 0},
                      // The reset forgot the request: a late answer is no value.
                      {"line S " + frame(0x1234).toStdString(), "", 0}},
                     {}});
    // A plain write waits behind the outstanding request and goes out
    // before register requests made after it.
    std::vector<Step> plainWaits = {{"get ecu.r05", readLine(5), 1},
                                    {"set ecu.plain 7", "", 1},
                                    {"get ecu.r06", "", 1},
                                    {"set ecu.plain 8", "", 1}};
    for (Step step : readOfR05(frame(5), frame(0x0042)))
        if (step.action.rfind("get", 0) != 0)
            plainWaits.push_back(step);
    plainWaits.back().sent = "P 7\n" + readLine(6);
    plainWaits.back().state = 1;
    plainWaits.push_back({"line E " + frame(6).toStdString(), "", 2});
    plainWaits.push_back({"line S " + frame(0).toStdString(), readLine(6), 3});
    plainWaits.push_back({"line E " + frame(6).toStdString(), "", 4});
    plainWaits.push_back({"line S " + frame(0x9).toStdString(), "P 8\n", 0});
    cases.push_back({"PlainWriteWaitsAndGoesBeforeLaterRegisterRequests", plainWaits, {0x42}});
    cases.push_back({"TwoWritesInARow",
                     {{"set ecu.r05 1", writeLine(5, 1), 5},
                      {"set ecu.r06 2", "", 5},
                      {"line E " + frame(KestoSimulator::writeWord(5, 1)).toStdString(), "", 6},
                      {"line S " + frame(0).toStdString(), writeLine(6, 2), 5}},
                     {}});
    cases.push_back({"PlainGetBypassesTheQueue",
                     {{"get ecu.r05", readLine(5), 1}, {"get ecu.plain", "G plain\n", 1}},
                     {}});
    // The register's whole value, at the register's address.
    std::vector<Step> bitfield = readOfR05(frame(5), frame(0x1230));
    bitfield.push_back({"set ecu.r05.low 10", writeLine(5, 0x123a), 5});
    // The register shows the new bits too.
    cases.push_back({"BitfieldWriteSendsItsRegister", bitfield, {0x1230, 0x123a}});
    cases.push_back({"BitfieldGetReadsItsRegister", {{"get ecu.r05.low", readLine(5), 1}}, {}});
    // A line of another data mid-cycle ends the cycle without decoding it.
    cases.push_back({"OtherDataMidCycleResets",
                     {{"get ecu.r05", readLine(5), 1},
                      {"line E " + frame(5).toStdString(), "", 2},
                      {"line P=9", "", 0}},
                     {}});
    // Reset once: the request that the reset sends is not reset again when
    // the same line goes on to default-receive.
    cases.push_back({"SpiLineWithoutEchoResetsOnce",
                     {{"get ecu.r05", readLine(5), 1},
                      {"get ecu.r06", "", 1},
                      {"line S " + frame(0x1234).toStdString(), readLine(6), 1}},
                     {}});
    cases.push_back({"GarbageResetsAndTheNextRequestGoesOut",
                     {{"get ecu.r05", readLine(5), 1},
                      {"get ecu.r06", "", 1},
                      {"line \x01\xff garbage", readLine(6), 1}},
                     {}});
    return cases;
}

class KestoCycle : public KestoFixture, public ::testing::WithParamInterface<CycleCase>
{
protected:
    void act(const std::string& action)
    {
        const QString text = QString::fromStdString(action);
        const QStringList words = text.split(QLatin1Char(' '));
        if (words.at(0) == QLatin1String("get")) {
            ASSERT_TRUE(signal(words.at(1))->sendGetRequest()) << action;
        } else if (words.at(0) == QLatin1String("set")) {
            owner(words.at(1)).write(words.at(2).toULongLong());
        } else {
            line(QByteArray::fromStdString(action.substr(5)));
        }
    }
};

TEST_P(KestoCycle, LinesGiveTheirSendsAndStates)
{
    ASSERT_TRUE(loadKesto());
    owner(QStringLiteral("ecu.r05"));
    int index = 0;
    for (const Step& step : GetParam().steps) {
        act(step.action);
        EXPECT_EQ(newlySent(), step.sent) << "step " << index << ": " << step.action;
        EXPECT_EQ(kesto()->getCycleState(), step.state) << "step " << index << ": " << step.action;
        ++index;
    }
    EXPECT_EQ(valuesOf("ecu.r05"), GetParam().r05);
    EXPECT_TRUE(log.texts(QvLog_Interface::Type_error).isEmpty()) << log.texts().join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Kesto, KestoCycle, ::testing::ValuesIn(cycleCases()),
                         [](const ::testing::TestParamInfo<CycleCase>& info) { return std::string(info.param.label); });

// --- Bad answers ---------------------------------------------------------------------------------

// Answer texts that no read can use: the cycle still ends, the register keeps
// its value, the next request goes out.
TEST_F(KestoFixture, UnusableAnswersLeaveTheRegisterAndFreeTheLink)
{
    const QByteArray badFrames[] = {"", "zz000005", "940b12345", "0x1234", "-1", " 1234", "d0000005 ", "\xc3\xa9"};
    ASSERT_TRUE(loadKesto());
    for (const QByteArray& bad : badFrames) {
        for (int position = 0; position < 2; ++position) {
            newlySent();
            ASSERT_TRUE(signal(QStringLiteral("ecu.r05"))->sendGetRequest());
            ASSERT_TRUE(signal(QStringLiteral("ecu.r06"))->sendGetRequest());
            line("E " + (position == 0 ? bad : frame(5)));
            line("S " + frame(0));
            line("E " + frame(5));
            line("S " + (position == 1 ? bad : frame(0x77)));
            EXPECT_EQ(newlySent(), readLine(5) + readLine(5) + readLine(6)) << bad.constData();
            EXPECT_EQ(kesto()->getCycleState(), Core::State_readSent) << bad.constData();
            line("garbage");
            EXPECT_EQ(kesto()->getCycleState(), Core::State_idle);
        }
    }
    EXPECT_TRUE(valuesOf("ecu.r05").isEmpty());
    EXPECT_TRUE(valuesOf("ecu.r06").isEmpty());
}

// An spi-frame data whose only binding was dropped names no signal: no
// value, and the read still ends.
TEST_F(KestoFixture, ReadAnswerWithoutBindingWritesNothingAndEndsTheCycle)
{
    ASSERT_TRUE(loadKesto(QString(), QString()));
    owner(QStringLiteral("ecu.r05"));
    ASSERT_TRUE(signal(QStringLiteral("ecu.r05"))->sendGetRequest());
    ASSERT_TRUE(signal(QStringLiteral("ecu.r06"))->sendGetRequest());
    for (const QByteArray& text : {"E " + frame(5), "S " + frame(0), "E " + frame(5), "S " + frame(0x1234)})
        line(text);
    EXPECT_TRUE(valuesOf("ecu.r05").isEmpty());
    // Not decoded: the line went to default-receive, and r06 went out.
    EXPECT_EQ(undecoded(), "S " + frame(0x1234) + "\n");
    EXPECT_EQ(newlySent(), readLine(5) + readLine(5) + readLine(6));
    EXPECT_EQ(kesto()->getCycleState(), Core::State_readSent);
}

// --- Time-out ------------------------------------------------------------------------------------

TEST_F(KestoFixture, SilenceLogsTheTimeoutAndSendsTheNextRequest)
{
    ASSERT_TRUE(loadKesto(QStringLiteral(R"(get-timeout="0.1")")));
    ASSERT_TRUE(signal(QStringLiteral("ecu.r05"))->sendGetRequest());
    write("ecu.r06", 3);
    EXPECT_EQ(newlySent(), readLine(5));
    // The read's time-out frees the link for the write, whose own time-out
    // follows; a slow machine may see both before the test looks.
    ASSERT_TRUE(waitFor([&] {
        return log.texts(QvLog_Interface::Type_error).size() >= 2 && kesto()->getCycleState() == Core::State_idle;
    }));
    EXPECT_EQ(newlySent(), writeLine(6, 3));
    EXPECT_EQ(log.texts(QvLog_Interface::Type_error),
              QStringList({QString::fromLatin1(timeoutText), QString::fromLatin1(timeoutText)}));
}

// A negative time-out is 0: each request times out on the next pass of the
// event loop, but it does time out.
TEST_F(KestoFixture, NegativeTimeoutStillFreesTheLink)
{
    ASSERT_TRUE(loadKesto(QStringLiteral(R"(get-timeout="-2")")));
    EXPECT_EQ(kesto()->getTimeoutTimer().interval(), 0);
    ASSERT_TRUE(signal(QStringLiteral("ecu.r05"))->sendGetRequest());
    EXPECT_TRUE(kesto()->getTimeoutTimer().isActive());
    ASSERT_TRUE(waitFor([&] { return kesto()->getCycleState() == Core::State_idle; }));
    EXPECT_TRUE(log.contains(QString::fromLatin1(timeoutText)));
}

// --- Limits ------------------------------------------------------------------------------------------

TEST_F(KestoFixture, QueueIsBoundedAndDropsWithAnError)
{
    ASSERT_TRUE(loadKesto());
    ASSERT_TRUE(signal(QStringLiteral("ecu.r05"))->sendGetRequest());
    for (int i = 0; i < Core::maxQueuedRequests + 50; ++i)
        write("ecu.r06", quint64(i + 1));
    EXPECT_EQ(kesto()->getQueuedRequestCount(), Core::maxQueuedRequests);
    const QStringList errors = log.texts(QvLog_Interface::Type_error);
    EXPECT_EQ(errors.size(), 50);
    EXPECT_TRUE(errors.value(0).contains(QStringLiteral("request dropped"))) << errors.value(0).toStdString();
    // The first queued goes out when the link is free.
    newlySent();
    line("garbage");
    EXPECT_EQ(newlySent(), writeLine(6, 1));
}

// A write frame holds 7 address bits: 0x85 would write 0x05. An address
// frame holds 16: the answer for 0x10005 would land in 0x05.
TEST_F(KestoFixture, AddressesBeyondWhatAFrameCarriesAreRefused)
{
    ASSERT_TRUE(loadKesto());
    write("ecu.r85", 0x1234);
    EXPECT_EQ(newlySent(), QByteArray());
    EXPECT_EQ(kesto()->getCycleState(), Core::State_idle);
    const QStringList errors = log.texts(QvLog_Interface::Type_error);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.first().contains(QStringLiteral("0x85"))) << errors.first().toStdString();
    // Its read carries 16 address bits and reads the right register.
    ASSERT_TRUE(signal(QStringLiteral("ecu.r85"))->sendGetRequest());
    EXPECT_EQ(newlySent(), readLine(0x85));
    line("garbage");

    log.clear();
    signal(QStringLiteral("ecu.far"))->sendGetRequest();
    EXPECT_EQ(newlySent(), QByteArray());
    EXPECT_EQ(kesto()->getCycleState(), Core::State_idle);
    ASSERT_EQ(log.texts(QvLog_Interface::Type_error).size(), 1);
    EXPECT_TRUE(log.texts(QvLog_Interface::Type_error).first().contains(QStringLiteral("0x10005")));
}

// --- The project file --------------------------------------------------------------------------------

TEST_F(KestoFixture, ExportKeepsKindAndAnswerTimeoutWithoutAutoGet)
{
    ASSERT_TRUE(loadKesto(QStringLiteral(R"(get-timeout="0.25")")));
    const Version version(2, 38, 0);
    const QString text = project->root->exportToText(version);
    EXPECT_TRUE(text.contains(QStringLiteral(R"(plugin="PProtocol_Basic::kesto")"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral(R"(get-timeout="0.25")"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("auto-get-interval"))) << text.toStdString();

    TestProject again;
    ASSERT_TRUE(again.load(text));
    ASSERT_NE(again.core(), nullptr);
    EXPECT_EQ(again.core()->getObjectType(), QStringLiteral("protocol-core-kesto"));
    EXPECT_EQ(again.core()->getKavrioProperty(QStringLiteral("get-timeout")).toDouble(), 0.25);
    EXPECT_EQ(again.root->exportToText(version), text);
}

} // namespace

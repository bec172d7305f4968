// The log lines of a PCAN port's receive troubles: one at once, then at most
// one a second carrying everything since the last, on a clock the test
// turns by hand; the words for each bus state; and a held line that its
// timer writes by itself.
#include "PcanFixture.h"

#include "PeakCanPortDevice.h"
#include "PeakCanReceiveReport.h"

using PeakCanReceiveReportTest = PcanFixture;

namespace {

const QString lost500 = QStringLiteral("PCom_Pcan_Port(USBBUS1): 500 received frames lost (receive pool full)");

} // namespace

TEST_F(PeakCanReceiveReportTest, OneLineASecondWithAllSinceTheLast)
{
    qint64 now = 0;
    PeakCanReceiveReport report([&now] { return now; });
    report.setChannelName(QStringLiteral("USBBUS1"));
    report.framesLost(500, false);
    EXPECT_EQ(log->texts(QvLog_Interface::Type_warning), QStringList(lost500));
    EXPECT_FALSE(report.isHolding());

    // Within the second: held and counted, whoever asks.
    now = 100;
    report.framesLost(20, false);
    now = 400;
    report.framesLost(30, true);
    report.busStateChanged(PeakCanPortDevice::BusHeavyError);
    report.framesLost(0, true);
    report.busStateChanged(PeakCanPortDevice::BusOffError);
    report.framesLost(0, false);
    now = 999;
    report.logWhenDue();
    EXPECT_EQ(log->texts().size(), 1);
    EXPECT_TRUE(report.isHolding());

    now = 1000;
    report.logWhenDue();
    EXPECT_EQ(log->texts(QvLog_Interface::Type_warning),
              QStringList({lost500, QStringLiteral("PCom_Pcan_Port(USBBUS1): bus off; 50 received frames lost "
                                                   "(receive pool full); frames lost in the adapter's receive "
                                                   "queue, 2 times")}));
    EXPECT_FALSE(report.isHolding());
    now = 5000;
    report.logWhenDue();
    EXPECT_EQ(log->texts().size(), 2);

    // A second after the last line the next one comes at once; a recovery
    // alone is no warning.
    now = 6000;
    report.busStateChanged(PeakCanPortDevice::NoError);
    EXPECT_EQ(log->texts(QvLog_Interface::Type_info), QStringList(QStringLiteral("PCom_Pcan_Port(USBBUS1): bus ok")));

    // The end of the connection tells what is held at once.
    now = 6001;
    report.framesLost(0, true);
    EXPECT_EQ(log->texts().size(), 3);
    report.flush();
    EXPECT_EQ(log->texts().last(),
              QStringLiteral("PCom_Pcan_Port(USBBUS1): frames lost in the adapter's receive queue"));
    report.flush();
    EXPECT_EQ(log->texts().size(), 4);
}

TEST_F(PeakCanReceiveReportTest, EveryStateHasItsWordsAndItsWeight)
{
    const QList<std::tuple<Plugin_Com_Port::Error, QString, QvLog_Interface::Type>> states{
        {PeakCanPortDevice::NoError, QStringLiteral("bus ok"), QvLog_Interface::Type_info},
        {PeakCanPortDevice::BusLightError, QStringLiteral("bus light"), QvLog_Interface::Type_warning},
        {PeakCanPortDevice::BusHeavyError, QStringLiteral("bus heavy"), QvLog_Interface::Type_warning},
        {PeakCanPortDevice::BusPassiveError, QStringLiteral("bus passive"), QvLog_Interface::Type_warning},
        {PeakCanPortDevice::BusOffError, QStringLiteral("bus off"), QvLog_Interface::Type_warning},
        {PeakCanPortDevice::IllegalParameterError, QStringLiteral("illegal parameter value"),
         QvLog_Interface::Type_warning},
        {PeakCanPortDevice::UnknownBusError, QStringLiteral("unknown bus error"), QvLog_Interface::Type_warning},
    };
    qint64 now = 0;
    PeakCanReceiveReport report([&now] { return now; });
    report.setChannelName(QStringLiteral("PCIBUS2"));
    for (const auto& [state, words, type] : states) {
        log->clear();
        now += PeakCanReceiveReport::lineGapMs;
        report.busStateChanged(state);
        ASSERT_EQ(log->lines.size(), 1) << words.toStdString();
        EXPECT_EQ(log->lines.first().first, type) << words.toStdString();
        EXPECT_EQ(log->lines.first().second, QStringLiteral("PCom_Pcan_Port(PCIBUS2): %1").arg(words));
    }
}

// On the real clock: the held line needs no further event to come out.
TEST_F(PeakCanReceiveReportTest, HeldLineIsWrittenByItsTimer)
{
    PeakCanReceiveReport report;
    report.setChannelName(QStringLiteral("USBBUS1"));
    report.framesLost(500, false);
    report.framesLost(7, false);
    ASSERT_TRUE(waitFor([&] { return log->texts().size() == 2; }));
    EXPECT_EQ(log->texts(), QStringList({lost500, QStringLiteral("PCom_Pcan_Port(USBBUS1): 7 received frames lost "
                                                                 "(receive pool full)")}));
    EXPECT_FALSE(report.isHolding());
}

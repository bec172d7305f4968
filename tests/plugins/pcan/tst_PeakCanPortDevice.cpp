// The adapter half of the PCAN kind, on the stand-in adapter library: the
// bit-rate and channel tables, the open sequence with its calls and texts,
// the receive thread with its pool of 1000 records and its status codes,
// and reading and writing single frames.
#include "PcanFixture.h"
#include "QtPrinters.h"

#include "PeakCanChannel.h"
#include "PeakCanPortDevice.h"

#include <QMetaType>
#include <QVector>

#include <cstring>
#include <random>

namespace {

// Records what the receive object emits, on the GUI thread, as a port
// does.
struct Emissions
{
    // The context object belongs to the thread that builds this struct, so queued emissions of the
    // receive thread run there as posted events. The counters need no lock, and they change only
    // while the test lets events run, as in waitFor or runPostedEvents.
    explicit Emissions(std::unique_ptr<PeakCanPortDevice>& watched)
        : device(watched)
    {
        // A queued connection copies its arguments into an event, which takes a type known to Qt's
        // meta-type system.
        qRegisterMetaType<Plugin_Com_Port::Error>("Plugin_Com_Port::Error");
        QObject::connect(device.get(), &PeakCanPortDevice::readyRead, &context, [this] { ++readyReads; },
                         Qt::QueuedConnection);
        QObject::connect(
            device.get(), &PeakCanPortDevice::error, &context, [this](Plugin_Com_Port::Error code) { errors << int(code); },
            Qt::QueuedConnection);
        // The pair keeps the signal's order: frames dropped first, then whether the adapter itself
        // overran.
        QObject::connect(
            device.get(), &PeakCanPortDevice::framesLost, &context,
            [this](int dropped, bool adapterOverrun) { lost << qMakePair(dropped, adapterOverrun); },
            Qt::QueuedConnection);
        QObject::connect(
            device.get(), &PeakCanPortDevice::busStateChanged, &context,
            [this](Plugin_Com_Port::Error state) { states << int(state); }, Qt::QueuedConnection);
    }
    // The receive thread ends with the device, before the context goes: an
    // emission posted to a context half destroyed would never be delivered
    // nor freed.
    ~Emissions() { device.reset(); }

    // A reference to the test's own pointer, not a copy: the destructor empties that pointer, so
    // the test's device is gone once this object goes out of scope. The pointer must be declared
    // before the Emissions object.
    std::unique_ptr<PeakCanPortDevice>& device;
    QObject context;
    int readyReads = 0;
    QVector<int> errors;
    QVector<QPair<int, bool>> lost;
    QVector<int> states;
};

} // namespace

// Shares the opening of a device. The tests that need a channel half set up, or a refusal, build
// the object themselves.
class PeakCanPortDeviceTest : public PcanFixture
{
protected:
    // A receive object on the channel, opened for reading and writing.
    std::unique_ptr<PeakCanPortDevice> openDevice(const QString& channel, int mode = 3)
    {
        // Returns null when the channel does not open, so a caller has to assert the pointer
        // before its first use. No bit rate is chosen here, which leaves the object at its
        // default.
        auto device = std::make_unique<PeakCanPortDevice>();
        device->setChannel(channel);
        if (!device->open(mode))
            return nullptr;
        return device;
    }
};

TEST_F(PeakCanPortDeviceTest, BitRatesRoundUpAndCodesReadBack)
{
    // Each pair is a bit rate and its code. The rows rise by bit rate, and the list of standard
    // rates is expected in this same order.
    const QList<QPair<int, int>> table{{5000, 0x7F7F},   {10000, 0x672F},  {20000, 0x532F},   {33000, 0x8B2F},
                                       {47000, 0x1414},  {50000, 0x472F},  {83000, 0x852B},   {95000, 0xC34E},
                                       {100000, 0x432F}, {125000, 0x031C}, {250000, 0x011C},  {500000, 0x001C},
                                       {800000, 0x0016}, {1000000, 0x0014}};
    QList<int> rates;
    for (const auto& row : table) {
        rates << row.first;
        // Both directions are checked, so no two rows may share a code: the way back would then
        // give the wrong rate for one of them.
        EXPECT_EQ(PeakCanPortDevice::baudrateToCode(row.first), row.second) << row.first;
        EXPECT_EQ(PeakCanPortDevice::codeToBaudrate(row.second), row.first) << row.first;
    }
    EXPECT_EQ(PeakCanPortDevice::standardBaudRates(), rates);
    // Between two rows, below the first and above the last.
    const QList<QPair<int, int>> rounded{{90000, 0xC34E}, {1, 0x7F7F},        {5001, 0x672F},
                                         {2000000, 0x0014}, {1000001, 0x0014}, {0, 0x7F7F}};
    // A rate without a row of its own takes the next higher one: 90000 gets the code of 95000, and
    // 5001 that of 10000. Above 1000000 there is no higher row, so the last one serves.
    for (const auto& row : rounded)
        EXPECT_EQ(PeakCanPortDevice::baudrateToCode(row.first), row.second) << row.first;
    // An unknown code reads back as 1000000, the same answer as for 0x0014, so the result alone
    // does not show that the code was unknown.
    EXPECT_EQ(PeakCanPortDevice::codeToBaudrate(0x1234), 1000000);
    EXPECT_EQ(PeakCanPortDevice::codeToBaudrate(0), 1000000);
}

TEST_F(PeakCanPortDeviceTest, ChannelTableHasTwentyEightRowsWithNoneBusAsFallback)
{
    const QVector<PeakCanChannel>& table = PeakCanChannel::table();
    // Asserted rather than expected, because first() on an empty table is undefined.
    ASSERT_EQ(table.size(), 28);
    EXPECT_EQ(table.first().name, QStringLiteral("NONEBUS"));
    const QList<std::tuple<QString, int, int, int>> rows{
        {QStringLiteral("ISABUS1"), 0x21, 1, 1}, {QStringLiteral("ISABUS8"), 0x28, 1, 8},
        {QStringLiteral("DNGBUS1"), 0x31, 2, 1}, {QStringLiteral("PCIBUS1"), 0x41, 3, 1},
        {QStringLiteral("PCIBUS8"), 0x48, 3, 8}, {QStringLiteral("USBBUS1"), 0x51, 4, 1},
        {QStringLiteral("USBBUS8"), 0x58, 4, 8}, {QStringLiteral("PCCBUS1"), 0x61, 5, 1},
        {QStringLiteral("PCCBUS2"), 0x62, 5, 2}};
    for (const auto& [name, handle, busKind, index] : rows) {
        // Searching by name leaves the order of the rows open, apart from the first one.
        const auto found = std::find_if(table.begin(), table.end(), [&](const PeakCanChannel& row) { return row.name == name; });
        // The end iterator must not be dereferenced, so a missing row ends the test here.
        ASSERT_NE(found, table.end()) << name.toStdString();
        EXPECT_EQ(found->handle, handle) << name.toStdString();
        EXPECT_EQ(found->busKind, busKind) << name.toStdString();
        EXPECT_EQ(found->index, index) << name.toStdString();
        EXPECT_EQ(PeakCanPortDevice::channelHandle(name), handle);
        EXPECT_EQ(PeakCanPortDevice::nameOfHandle(handle), name);
    }
    // Names are matched with their case, and 0 stands for a name without a channel.
    EXPECT_EQ(PeakCanPortDevice::channelHandle(QStringLiteral("usbbus1")), 0);
    EXPECT_EQ(PeakCanPortDevice::channelHandle(QString()), 0);
    // 0x59 is one past USBBUS8 at 0x58, so a handle just outside a block does not slip into its
    // neighbour.
    EXPECT_EQ(PeakCanPortDevice::nameOfHandle(0x59), QStringLiteral("NONEBUS"));
}

TEST_F(PeakCanPortDeviceTest, AvailableChannelsAreThoseAvailableOrOccupied)
{
    // Condition 2 is a channel in use by another application and is still listed; condition 3
    // keeps ISABUS1 out. The other three names in the expected list come from the state the
    // fixture starts with.
    PcanStandIn_SetCondition(0x62, 2);
    PcanStandIn_SetCondition(0x21, 3);
    EXPECT_EQ(PeakCanPortDevice::availableChannels(),
              QStringList({QStringLiteral("DNGBUS1"), QStringLiteral("USBBUS1"), QStringLiteral("USBBUS2"),
                           QStringLiteral("PCCBUS2")}));
}

TEST_F(PeakCanPortDeviceTest, OpenRunsItsSequenceInOrder)
{
    auto device = std::make_unique<PeakCanPortDevice>();
    device->setChannel(QStringLiteral("USBBUS1"));
    // The rate must be set while the channel is closed. 500000 has the code 0x001C, which shows up
    // as 0x1C in the recorded CAN_Initialize call.
    ASSERT_TRUE(device->setBaudrate(500000));
    // Calls and texts from before the open are thrown away, so the lists below hold the open
    // sequence alone.
    PcanStandIn_ClearCalls();
    log->clear();
    ASSERT_TRUE(device->open(3));
    // The whole list is compared, so order, count and arguments all matter. Parameter 7 is set
    // twice, once before the filter and once as the last step; leaving out either call fails here.
    EXPECT_EQ(standInCalls(), QStringList({QStringLiteral("CAN_Initialize 0x51 0x1C 0 0x0 0"),
                                           QStringLiteral("CAN_SetValue 0x51 3"), QStringLiteral("CAN_SetValue 0x51 7"),
                                           QStringLiteral("CAN_FilterMessages 0x51 0x0 0x7FF 0"),
                                           QStringLiteral("CAN_SetValue 0x51 4"), QStringLiteral("CAN_SetValue 0x51 7")}));
    EXPECT_EQ(log->texts(), QStringList({QStringLiteral("Event setup in PCAN")}));
    // Open already: refused, nothing called, and no failure to tell.
    PcanStandIn_ClearCalls();
    // Starting from a text that is not empty shows that open() clears it even when it refuses.
    QString failure = QStringLiteral("not cleared");
    EXPECT_FALSE(device->open(3, &failure));
    EXPECT_TRUE(failure.isEmpty());
    EXPECT_TRUE(standInCalls().isEmpty());
    // While the channel is open, a new bit rate is refused by the return value, whereas a new
    // channel name is dropped silently. The two getters below show that neither change took hold.
    EXPECT_FALSE(device->setBaudrate(125000));
    device->setChannel(QStringLiteral("USBBUS2"));
    EXPECT_EQ(device->baudrate(), 500000);
    EXPECT_EQ(device->channelName(), QStringLiteral("USBBUS1"));
    device->close();
    // The record was last cleared before the second open, so this single entry also proves that
    // the refused open, setBaudrate and setChannel reached no library call.
    EXPECT_EQ(standInCalls(), QStringList({QStringLiteral("CAN_Uninitialize 0x51")}));
    EXPECT_FALSE(device->isOpen());
}

TEST_F(PeakCanPortDeviceTest, FailingSetUpStepsAreLoggedAndTheChannelStillOpens)
{
    // Each result is forced for one call and one parameter number, with a different status for
    // each step so that the texts below can be told apart. CAN_Initialize is left alone, as its
    // refusal would stop the open.
    PcanStandIn_ForceResult("CAN_SetValue", 3, PcanStandIn_illegalParameterValue);
    PcanStandIn_ForceResult("CAN_SetValue", 7, PcanStandIn_busOff);
    PcanStandIn_ForceResult("CAN_FilterMessages", 0, PcanStandIn_busLight);
    PcanStandIn_ForceResult("CAN_SetValue", 4, PcanStandIn_busHeavy);
    log->clear();
    auto device = openDevice(QStringLiteral("USBBUS1"));
    ASSERT_TRUE(device);
    // The forced result for parameter 7 hits both of its calls. The first one gives the text on
    // the auto reset mode, the second one a warning with the status text, so that text appears
    // once here.
    EXPECT_EQ(log->texts(QvLog_Interface::Type_info),
              QStringList({QStringLiteral("Error setting up the event in PCAN"),
                           QStringLiteral("Error setting up the BUS OFF auto reset mode")}));
    EXPECT_EQ(log->texts(QvLog_Interface::Type_warning),
              QStringList({QStringLiteral("stand-in status 0x4 (language 0)"),
                           QStringLiteral("stand-in status 0x8 (language 0)"),
                           QStringLiteral("stand-in status 0x10 (language 0)")}));
}

struct OpenCase
{
    const char* name;
    QString channel;
    int mode;
    std::uint32_t condition; // of USBBUS1 before the open
    // Null when no call is to be refused.
    const char* refusedCall; // CAN_Initialize, or CAN_GetValue of the condition
    bool opens;
    // The values are compared only for a case that opens. For a refused one just the emptiness
    // counts: it decides whether no CAN_Initialize call is expected or one.
    std::vector<std::uint32_t> initArguments; // empty: CAN_Initialize never called
    bool listenOnly;
    QString failure; // why, as the object tells it
};

TEST_F(PeakCanPortDeviceTest, OpenCases)
{
    const QString noChannel = QStringLiteral("no channel chosen");
    const QString refused = QStringLiteral("the adapter refused it: stand-in status 0x8000 (language 0)");
    // Mode 1 is read only, 2 write only and 3 both. Only mode 1 ends up listen only. No case sets
    // a bit rate, so the first argument is 0x14, the code of the default 1000000; the dongle is
    // the one channel here with further arguments.
    const std::vector<OpenCase> cases{
        {"none bus", QStringLiteral("NONEBUS"), 3, 1, nullptr, false, {}, false, noChannel},
        {"none bus read only", QStringLiteral("NONEBUS"), 1, 1, nullptr, false, {}, false, noChannel},
        {"mode 0", QStringLiteral("USBBUS1"), 0, 1, nullptr, false, {}, false, QStringLiteral("no open mode")},
        {"absent channel", QStringLiteral("USBBUS3"), 3, 1, nullptr, false, {}, false,
         QStringLiteral("channel not present")},
        {"occupied channel", QStringLiteral("USBBUS1"), 3, 2, nullptr, false, {}, false,
         QStringLiteral("channel in use by another application")},
        {"odd condition", QStringLiteral("USBBUS1"), 3, 10, nullptr, false, {}, false,
         QStringLiteral("channel not available (condition 10)")},
        {"condition not told", QStringLiteral("USBBUS1"), 3, 1, "CAN_GetValue", false, {}, false,
         QStringLiteral("the adapter does not tell the channel's state: stand-in status 0x8000 (language 0)")},
        {"dongle", QStringLiteral("DNGBUS1"), 3, 1, nullptr, true, {0x14, 2, 0x378, 7}, false, QString()},
        {"read only", QStringLiteral("USBBUS1"), 1, 1, nullptr, true, {0x14, 0, 0, 0}, true, QString()},
        {"write only", QStringLiteral("USBBUS1"), 2, 1, nullptr, true, {0x14, 0, 0, 0}, false, QString()},
        {"initialize refused", QStringLiteral("USBBUS1"), 3, 1, "CAN_Initialize", false, {0x14, 0, 0, 0}, false,
         refused},
        // Read only skips the condition: the library's answer is the reason.
        {"absent read only", QStringLiteral("USBBUS3"), 1, 1, nullptr, false, {0x14, 0, 0, 0}, false,
         QStringLiteral("the adapter refused it: stand-in status 0x4000000 (language 0)")},
    };
    for (const OpenCase& entry : cases) {
        SCOPED_TRACE(entry.name);
        // Has to come before the settings below, and in every round: a refusal forced for one case
        // would otherwise last into the next. The dongle case, for instance, must open right after
        // the case in which CAN_GetValue is refused.
        PcanStandIn_Reset();
        PcanStandIn_SetCondition(usbBus1, entry.condition);
        PcanStandIn_SetCondition(dongleBus, 1);
        if (entry.refusedCall)
            PcanStandIn_ForceResult(entry.refusedCall, PcanStandIn_channelCondition,
                                    PcanStandIn_illegalParameterValue);
        log->clear();
        // A new object for each case, so neither the channel nor an open state carries over from
        // the case before.
        PeakCanPortDevice device;
        device.setChannel(entry.channel);
        QString failure = QStringLiteral("not cleared");
        EXPECT_EQ(device.open(entry.mode, &failure), entry.opens);
        EXPECT_EQ(device.isOpen(), entry.opens);
        EXPECT_EQ(failure, entry.failure);
        // A recorded CAN_Uninitialize does not contain this text, so closing a channel cannot add
        // to the count.
        const QStringList initializeCalls = standInCalls().filter(QStringLiteral("CAN_Initialize"));
        EXPECT_EQ(initializeCalls.size(), entry.initArguments.empty() ? 0 : 1);
        if (entry.opens) {
            std::uint32_t arguments[4];
            const std::uint16_t handle = std::uint16_t(PeakCanPortDevice::channelHandle(entry.channel));
            // Asserted, because the array is not initialised and must not be compared when the
            // library has no arguments to give.
            ASSERT_TRUE(PcanStandIn_InitArguments(handle, arguments));
            EXPECT_EQ(std::vector<std::uint32_t>(arguments, arguments + 4), entry.initArguments);
            EXPECT_EQ(PcanStandIn_IsListenOnly(handle), entry.listenOnly);
        }
        // The object tells why to its caller, not to the log.
        if (!entry.opens) {
            // Checked for refused cases only, since a successful open writes its own line on the
            // event setup.
            EXPECT_TRUE(log->texts().isEmpty()) << log->texts().join(QLatin1Char('|')).toStdString();
        }
    }
}

TEST_F(PeakCanPortDeviceTest, StatusEndingABurstBecomesItsErrorCode)
{
    auto device = openDevice(QStringLiteral("USBBUS1"));
    ASSERT_TRUE(device);
    // Connected after the open and before any status is set, so no emission of the cases is
    // missed.
    Emissions seen(device);
    // The empty queue reports nothing; each case ends with a bus-light burst
    // that shows the case's own emission is complete.
    const QList<QPair<std::uint32_t, QVector<int>>> cases{
        {PcanStandIn_receiveQueueEmpty, {}},
        {PcanStandIn_busLight, {15}},
        {PcanStandIn_busHeavy, {16}},
        {PcanStandIn_busOff, {17}},
        {PcanStandIn_illegalParameterValue, {13}},
        {PcanStandIn_busPassive, {10}},
        {0x1234u, {18}},
        {PcanStandIn_busLight | PcanStandIn_receiveQueueEmpty, {18}},
        // The adapter's overrun bits are frames lost; the rest is the bus.
        {PcanStandIn_receiveQueueOverrun | PcanStandIn_receiveQueueEmpty, {14}},
        {PcanStandIn_controllerOverrun | PcanStandIn_receiveQueueEmpty, {14}},
        {PcanStandIn_receiveQueueOverrun, {14}},
        {PcanStandIn_receiveQueueOverrun | PcanStandIn_busOff, {14, 17}},
    };
    // A combined status is no sum of its bits: bus light together with the empty-queue bit is the
    // unknown error 18. Only the overrun bits are split off, so an overrun with bus off gives 14
    // and then 17.
    for (const auto& entry : cases) {
        seen.errors.clear();
        // The marker is set only once the case's status has been read: set
        // earlier, it could end the case's burst as well.
        const int burstEnds = PcanStandIn_BurstEnds(usbBus1);
        // No frame is injected in this test, so the status call has to start the burst itself;
        // that is what the last argument is for.
        PcanStandIn_SetStatus(usbBus1, entry.first, 0, true);
        // The count of errors is not enough. For the empty queue it is 0 and met at once, so the
        // counter of ended bursts has to show that the status was really read.
        ASSERT_TRUE(waitFor([&] {
            return PcanStandIn_BurstEnds(usbBus1) > burstEnds && seen.errors.size() >= entry.second.size();
        }));
        PcanStandIn_SetStatus(usbBus1, PcanStandIn_busLight, 0, true);
        ASSERT_TRUE(waitFor([&] { return seen.errors.size() >= entry.second.size() + 1; }));
        // Queued emissions arrive in the order they were posted, so a surplus error of the case
        // would stand before the marker 15. The bus-light case expects 15 twice: errors are told
        // for each burst, not once per change.
        EXPECT_EQ(seen.errors, entry.second + QVector<int>{15}) << std::hex << entry.first;
    }
    // No burst carried a frame, and a status alone must not announce data.
    EXPECT_EQ(seen.readyReads, 0);
}

// More frames than the pool holds in one burst: the first 1000 are kept in
// order, the rest dropped, and the burst ends in one readyRead and one
// overflow. Twice, so the pool is seen to come back whole.
TEST_F(PeakCanPortDeviceTest, FloodBeyondThePoolKeepsTheFirstThousand)
{
    auto device = openDevice(QStringLiteral("USBBUS1"));
    ASSERT_TRUE(device);
    Emissions seen(device);
    // Identifier and payload both carry the frame's index, so a frame lost, doubled or out of
    // order shows at the first mismatch.
    std::vector<PcanStandInMessage> flood;
    for (std::uint32_t index = 0; index < 1500; ++index)
        flood.push_back(message(index, QByteArray(reinterpret_cast<const char*>(&index), 4)));
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(PcanStandIn_Inject(usbBus1, flood.data(), int(flood.size())));
        ASSERT_TRUE(waitFor([&] { return seen.readyReads == round && seen.errors.size() == round; }));
        // The wait ends as soon as the expected counts are reached. Running the remaining events
        // gives a surplus emission its chance to arrive before the exact comparisons.
        ASSERT_TRUE(runPostedEvents());
        EXPECT_EQ(seen.readyReads, round);
        // The lists grow over both rounds: after the second one there are two entries.
        EXPECT_EQ(seen.errors, QVector<int>(round, 14));
        // 1500 frames against 1000 records leave 500 dropped. The flag is false because the loss
        // happened in the pool, not in the adapter's queue.
        EXPECT_EQ(seen.lost, (QVector<QPair<int, bool>>(round, qMakePair(500, false))));
        // The receive thread goes on reading with the pool full, so the dropped frames do not stay
        // in the adapter's queue to turn up in the next burst.
        EXPECT_EQ(PcanStandIn_Queued(usbBus1), 0);
        int frames = 0;
        char data[8];
        unsigned int id = 0;
        int count;
        // Only -1 means that nothing is left; 0 is a valid frame without data. Reading to the end
        // also gives the records back, without which the second round could not keep 1000 frames
        // again.
        while ((count = device->read(data, 8, &id)) >= 0) {
            ASSERT_EQ(count, 4);
            ASSERT_EQ(id, unsigned(frames));
            std::uint32_t payload;
            std::memcpy(&payload, data, 4);
            ASSERT_EQ(payload, std::uint32_t(frames));
            ++frames;
        }
        // In the second round this fails if even one record was not returned to the pool.
        EXPECT_EQ(frames, 1000);
    }
}

// The adapter's own receive queue overruns: what it kept arrives whole and
// in order, the loss is told once, and the next burst is clean again.
TEST_F(PeakCanPortDeviceTest, AdapterQueueOverrunIsToldAsFramesLost)
{
    auto device = openDevice(QStringLiteral("USBBUS1"));
    ASSERT_TRUE(device);
    Emissions seen(device);
    // With room for 100, the last 50 of the 150 frames are lost before the device can see them.
    PcanStandIn_SetQueueCapacity(usbBus1, 100);
    std::vector<PcanStandInMessage> burst;
    for (std::uint32_t index = 0; index < 150; ++index)
        burst.push_back(message(index, QByteArray(1, char(index))));
    ASSERT_TRUE(PcanStandIn_Inject(usbBus1, burst.data(), 150));
    ASSERT_TRUE(waitFor([&] { return !seen.errors.isEmpty(); }));
    // Waiting for the error is enough for these checks, because readyRead and framesLost are
    // posted before it.
    EXPECT_EQ(seen.readyReads, 1);
    // The adapter tells only that frames were lost, not how many, so the count stays 0 and the
    // flag carries the news.
    EXPECT_EQ(seen.lost, (QVector<QPair<int, bool>>{qMakePair(0, true)}));
    EXPECT_EQ(seen.errors, QVector<int>{14});
    char data[8];
    unsigned int id = 0;
    for (unsigned expected = 0; expected < 100; ++expected) {
        ASSERT_EQ(device->read(data, 8, &id), 1);
        ASSERT_EQ(id, expected);
    }
    EXPECT_EQ(device->read(data, 8, &id), -1);

    // 10 frames fit into the queue of 100, so this burst must add neither a loss nor an error to
    // the lists.
    ASSERT_TRUE(PcanStandIn_Inject(usbBus1, burst.data(), 10));
    ASSERT_TRUE(waitFor([&] { return seen.readyReads == 2; }));
    ASSERT_TRUE(runPostedEvents());
    EXPECT_EQ(seen.lost.size(), 1);
    EXPECT_EQ(seen.errors, QVector<int>{14});
    // An overrun is a loss of frames and no state of the bus.
    EXPECT_TRUE(seen.states.isEmpty());
}

// busStateChanged comes once per change of the state that ends the bursts,
// back to NoError included; a new connection starts from NoError.
TEST_F(PeakCanPortDeviceTest, BusStateChangesAreToldOncePerChange)
{
    auto device = openDevice(QStringLiteral("USBBUS1"));
    ASSERT_TRUE(device);
    Emissions seen(device);
    const PcanStandInMessage frame = message(0x10, QByteArray("x"));
    // Counts the bursts sent so far and has to keep step with seen.readyReads, because the wait
    // below asks for equality.
    int bursts = 0;
    // Each burst carries a frame, so its end shows as one readyRead.
    auto burstEndingWith = [&](std::uint32_t status) {
        // The status is put in place before the frame arrives, and without starting a burst, so
        // the burst that the frame starts is the one that ends in it.
        PcanStandIn_SetStatus(usbBus1, status, 0, false);
        ASSERT_TRUE(PcanStandIn_Inject(usbBus1, &frame, 1));
        ++bursts;
        ASSERT_TRUE(waitFor([&] { return seen.readyReads == bursts; }));
        char data[8];
        unsigned int id = 0;
        // Takes the frame out so that nothing unread is left over for the next burst.
        while (device->read(data, 8, &id) >= 0) {
        }
    };
    // From NoError the seven bursts tell nothing, 17, nothing, 15, 0, nothing and 17. The fifth
    // counts as NoError although its overrun bit is set, because that bit is taken off before the
    // states are compared.
    const std::vector<std::uint32_t> statuses{PcanStandIn_receiveQueueEmpty,
                                              PcanStandIn_busOff,
                                              PcanStandIn_busOff,
                                              PcanStandIn_busLight,
                                              PcanStandIn_receiveQueueEmpty | PcanStandIn_receiveQueueOverrun,
                                              PcanStandIn_receiveQueueEmpty,
                                              PcanStandIn_busOff};
    for (std::uint32_t status : statuses)
        burstEndingWith(status);
    // The last state told was bus off. Closing and opening must forget it, or the bus-off burst of
    // the new connection would not be told.
    device->close();
    ASSERT_TRUE(device->open(3));
    // Both counters go back together, as the lambda compares the one with the other.
    seen.readyReads = 0;
    bursts = 0;
    burstEndingWith(PcanStandIn_busOff);
    // The state comes after the burst's readyRead.
    ASSERT_TRUE(waitFor([&] { return seen.states.size() >= 5; })) << seen.states.size();
    // The wait accepts five or more entries; a sixth that is still posted has to arrive before the
    // exact comparison.
    ASSERT_TRUE(runPostedEvents());
    EXPECT_EQ(seen.states, (QVector<int>{17, 15, 0, 17, 17}));
}

TEST_F(PeakCanPortDeviceTest, ReadCopiesAtMostEightBytesAndAtMostMaxLength)
{
    auto device = openDevice(QStringLiteral("USBBUS1"));
    ASSERT_TRUE(device);
    // Twice the size of a frame's data, so a copy beyond 8 bytes would show inside the array.
    char data[16];
    unsigned int id = 0;
    // A channel just opened has no frame yet, and this is told as -1 and not as 0.
    EXPECT_EQ(device->read(data, 16, &id), -1);

    // A length byte beyond the 8 data bytes that a record holds.
    PcanStandInMessage tooLong = message(0x10, QByteArray("ABCDEFGH"));
    // If the length byte were believed, 16 bytes would be copied into the buffer offered below,
    // from a record that holds 8.
    tooLong.length = 255;
    const std::vector<PcanStandInMessage> frames{tooLong, message(0x11, QByteArray("12345678")),
                                                 message(0x12, QByteArray("xy")), message(0x1FFFFFFF, QByteArray()),
                                                 message(0x14, QByteArray("z"))};
    Emissions seen(device);
    ASSERT_TRUE(PcanStandIn_Inject(usbBus1, frames.data(), int(frames.size())));
    ASSERT_TRUE(waitFor([&] { return seen.readyReads == 1; }));

    // Clears the ninth byte, which the comparison below includes: it must still be zero after the
    // read.
    std::memset(data, 0, sizeof data);
    EXPECT_EQ(device->read(data, 16, &id), 8);
    EXPECT_EQ(QByteArray(data, 9), QByteArray("ABCDEFGH\0", 9));
    EXPECT_EQ(id, 0x10u);
    // The rest of a frame read short is gone.
    EXPECT_EQ(device->read(data, 2, &id), 2);
    EXPECT_EQ(QByteArray(data, 2), QByteArray("12"));
    EXPECT_EQ(id, 0x11u);
    // A negative room counts as none. The frame is used up all the same and its identifier is
    // handed out.
    EXPECT_EQ(device->read(data, -1, &id), 0);
    EXPECT_EQ(id, 0x12u);
    EXPECT_EQ(device->read(data, 8, &id), 0);
    EXPECT_EQ(id, 0x1FFFFFFFu);
    // Both pointers may be null. The frame with one byte is taken from the queue and 0 is
    // returned, as nothing could be copied; the next read finds nothing left.
    EXPECT_EQ(device->read(nullptr, 8, nullptr), 0);
    EXPECT_EQ(device->read(data, 8, &id), -1);

    // A closed channel has nothing to read, and a reopened one starts afresh.
    ASSERT_TRUE(PcanStandIn_Inject(usbBus1, frames.data(), 2));
    // Waits until both frames are ready to read, so that the close has something to discard.
    ASSERT_TRUE(waitFor([&] { return seen.readyReads == 2; }));
    device->close();
    EXPECT_EQ(device->read(data, 8, &id), -1);
    ASSERT_TRUE(device->open(3));
    // The two frames from before the close must not show up in the new connection.
    EXPECT_EQ(device->read(data, 8, &id), -1);
}

// Seeded random frames (identifiers, length bytes up to 255, statuses that
// end the bursts) read back with random buffer sizes: every read copies
// exactly what the frame and the buffer allow, under the sanitizers.
TEST_F(PeakCanPortDeviceTest, RandomFramesReadBackExactly)
{
    auto device = openDevice(QStringLiteral("USBBUS1"));
    ASSERT_TRUE(device);
    Emissions seen(device);
    // The seed is fixed and the standard lays down the sequence of this generator, so a failing
    // run can be repeated.
    std::mt19937 random(20261212);
    const std::uint32_t statuses[] = {PcanStandIn_receiveQueueEmpty, PcanStandIn_busLight, PcanStandIn_busOff,
                                      PcanStandIn_busPassive, 0x777u};
    for (int burst = 0; burst < 40; ++burst) {
        // At most 59 frames, far below the pool's 1000, so no frame is dropped and each one can be
        // expected back. An empty burst is possible too.
        std::vector<PcanStandInMessage> frames(random() % 60);
        for (PcanStandInMessage& frame : frames) {
            frame.id = std::uint32_t(random());
            frame.type = std::uint8_t(random() % 3);
            // About one frame in sixteen gets a length byte anywhere from 0 to 255; the others
            // stay within the valid 0 to 8.
            frame.length = std::uint8_t(random() % 16 == 0 ? random() % 256 : random() % 9);
            for (std::uint8_t& byte : frame.data)
                byte = std::uint8_t(random());
        }
        PcanStandIn_SetStatus(usbBus1, statuses[random() % 5], 0, false);
        const int before = seen.readyReads;
        ASSERT_TRUE(PcanStandIn_Inject(usbBus1, frames.data(), int(frames.size())));
        // An empty burst announces nothing, so waiting for readyRead would run into the time
        // limit.
        if (!frames.empty()) {
            ASSERT_TRUE(waitFor([&] { return seen.readyReads > before; }));
        }
        for (const PcanStandInMessage& frame : frames) {
            // From -4 to 19, which covers negative room, no room, room for part of a frame and
            // more room than a frame needs.
            const int maxLength = int(random() % 24) - 4;
            // One byte more than the device is told of. It serves as a guard, and it keeps the
            // buffer from being empty when there is no room.
            std::vector<char> buffer(size_t(std::max(maxLength, 0)) + 1, '\x5A');
            unsigned int id = 0;
            // Room 12 and length byte 200 give 8, room 5 and length 7 give 5, and room -3 gives 0.
            const int expected = std::min({std::max(maxLength, 0), int(frame.length), 8});
            ASSERT_EQ(device->read(buffer.data(), maxLength, &id), expected);
            ASSERT_EQ(id, frame.id);
            ASSERT_EQ(QByteArray(buffer.data(), expected),
                      QByteArray(reinterpret_cast<const char*>(frame.data), expected));
            // The first byte after the copied ones must be untouched. The index is always valid,
            // as expected is at most the room and the buffer is one byte larger.
            ASSERT_EQ(buffer[size_t(expected)], '\x5A');
        }
        // The burst has given exactly as many frames as were injected.
        ASSERT_EQ(device->read(nullptr, 8, nullptr), -1);
    }
}

TEST_F(PeakCanPortDeviceTest, WriteSendsOneFrameTypedByItsIdentifier)
{
    auto sender = openDevice(QStringLiteral("USBBUS1"));
    ASSERT_TRUE(sender);
    const QByteArray twelve("0123456789AB");
    // Starts as true, so the check after the write shows that a success sets it to false.
    bool refused = true;
    // Twelve bytes are cut to the 8 a frame can hold, and the return value tells how many went
    // out. The rest is not sent as a second frame, as the count of three below shows.
    EXPECT_EQ(sender->write(twelve.constData(), 12, 0x7FF, &refused), 8);
    EXPECT_FALSE(refused);
    // 0x800 is the first identifier that does not fit into 11 bits, so the frame must go out as an
    // extended one. The last parameter may be left out.
    EXPECT_EQ(sender->write(twelve.constData(), 3, 0x800), 3);
    // A frame without data is sent and returns 0, the same number as a refusal. Only the flag
    // tells the two apart.
    EXPECT_EQ(sender->write(twelve.constData(), 0, 0x1FFFFFFF, &refused), 0);
    EXPECT_FALSE(refused);
    ASSERT_EQ(PcanStandIn_WrittenCount(usbBus1), 3);
    // Identifier, message type and data of each frame in the order of the writes; 0x7FF is the
    // highest identifier that still gets type 0x00.
    const QList<std::tuple<std::uint32_t, std::uint8_t, QByteArray>> expected{
        {0x7FF, 0x00, twelve.left(8)}, {0x800, 0x02, twelve.left(3)}, {0x1FFFFFFF, 0x02, QByteArray()}};
    for (int index = 0; index < 3; ++index) {
        PcanStandInMessage written;
        ASSERT_TRUE(PcanStandIn_Written(usbBus1, index, &written));
        EXPECT_EQ(written.id, std::get<0>(expected.at(index)));
        EXPECT_EQ(written.type, std::get<1>(expected.at(index)));
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(written.data), written.length), std::get<2>(expected.at(index)));
    }
}

TEST_F(PeakCanPortDeviceTest, RefusedWritesSendNothingAndSayRefused)
{
    auto sender = openDevice(QStringLiteral("USBBUS1"));
    ASSERT_TRUE(sender);
    const char data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // Set back to false before each further write, so every refusal has to set it anew.
    bool refused = false;
    // A negative length.
    EXPECT_EQ(sender->write(data, -1, 0x100, &refused), 0);
    EXPECT_TRUE(refused);
    // The library refuses the frame.
    PcanStandIn_ForceResult("CAN_Write", 0, PcanStandIn_busHeavy);
    refused = false;
    EXPECT_EQ(sender->write(data, 8, 0x100, &refused), 0);
    EXPECT_TRUE(refused);
    // Takes the forced result back, so the next refusal can come only from the bus state.
    PcanStandIn_ForceResult("CAN_Write", 0, PcanStandIn_ok);
    // Bus off.
    PcanStandIn_SetStatus(usbBus1, PcanStandIn_receiveQueueEmpty, PcanStandIn_busOff, false);
    refused = false;
    EXPECT_EQ(sender->write(data, 8, 0x100, &refused), 0);
    EXPECT_TRUE(refused);
    // The bus is put in order again before the close, which leaves the closed channel as the only
    // reason for the last refusal.
    PcanStandIn_SetStatus(usbBus1, PcanStandIn_receiveQueueEmpty, 0, false);
    sender->close();
    refused = false;
    EXPECT_EQ(sender->write(data, 8, 0x100, &refused), 0);
    EXPECT_TRUE(refused);
    // Counts over all four attempts: a refused write must not leave a frame with the library.
    EXPECT_EQ(PcanStandIn_WrittenCount(usbBus1), 0);
}

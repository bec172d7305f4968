// The CAN bus port's receive path: frames a peer writes on Qt's virtual CAN
// bus, read by the real PCom_Basic "canBus" port (loaded from the plug-in
// folder) of a project-shaped interface, through an rx message of eight
// one-byte fields into their signals and on to an owner of the first one.
// The same run sends the same frames to a bare QCanBusDevice reader on the
// same bus; the rounds alternate, so both see the same machine. Both readers
// check that every frame arrives once and in order.
//
// The virtual bus's server runs in this process, as in the workbench when it
// opens the first device; no other process may use the bus meanwhile.
#include "BenchCounterReceipt.h"
#include "BenchRate.h"
#include "BenchRounds.h"
#include "BenchSignalReader.h"
#include "DataItem.h"
#include "PluginManager.h"
#include "Plugin_Com_Port.h"
#include "TestProject.h"

#include <QApplication>
#include <QCanBus>
#include <QCanBusDevice>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QtEndian>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace {

const QString plugin = QStringLiteral("virtualcan");
const QString interfaceName = QStringLiteral("can0");
constexpr quint32 frameId = 0x100;
constexpr qint64 warmUpFrames = 20000;
constexpr qint64 framesPerRound = warmUpFrames + 200000;
// Frames written but not yet received: enough to keep the bus busy, few
// enough that the sockets between the ends do not pile up megabytes.
constexpr qint64 inFlight = 4000;
constexpr int rounds = 7;

using Receipt = BenchCounterReceipt;

std::unique_ptr<QCanBusDevice> connectedDevice()
{
    std::unique_ptr<QCanBusDevice> device(QCanBus::instance()->createDevice(plugin, interfaceName));
    if (!device || !device->connectDevice())
        return nullptr;
    QElapsedTimer clock;
    clock.start();
    while (device->state() != QCanBusDevice::ConnectedState) {
        if (clock.elapsed() > 10000)
            return nullptr;
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return device;
}

bool waitUntil(const std::function<bool()>& condition)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > 10000)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// The peer writes framesPerRound frames, each with its counter in the
// payload, as fast as the bus takes them while the event loop runs. The rate
// is measured after the first warmUpFrames. Frames per second, or a negative
// number when the reader did not get them all within a minute.
double pump(QCanBusDevice& peer, Receipt& receipt)
{
    QByteArray payload(8, Qt::Uninitialized);
    qint64 sent = 0;
    BenchRate rate(warmUpFrames);
    while (receipt.received < framesPerRound) {
        if (!rate.inTime())
            return -1.0;
        while (sent < framesPerRound && sent - receipt.received < inFlight) {
            qToLittleEndian(quint64(sent), payload.data());
            if (!peer.writeFrame(QCanBusFrame(frameId, payload)))
                return -1.0;
            ++sent;
        }
        QApplication::processEvents();
        rate.received(receipt.received);
    }
    return rate.perSecond(receipt.received);
}

// One round through the port of a project-shaped interface.
double roundThroughPort(Receipt& receipt)
{
    TestProject project;
    QString signalsXml;
    QString fields;
    for (int byte = 0; byte < 8; ++byte) {
        signalsXml += QStringLiteral(R"(<var name="byte%1" type="uint8"/>)").arg(byte);
        fields += QStringLiteral(R"(<field name="byte%1" bit-pos="%2"/>)").arg(byte).arg(byte * 8);
    }
    const bool loaded = project.load(QStringLiteral(R"(<root>
  <signals>%1</signals>
  <interface>
    <port plugin="PCom_Basic::canBus" interface="%3" device="%4" baudrate="500000" connect="true"/>
    <messages><message id="0x%5" dir="rx">%2</message></messages>
  </interface></root>)")
                                         .arg(signalsXml, fields, plugin, interfaceName)
                                         .arg(frameId, 0, 16));
    Plugin_Com_Port* port = project.port();
    if (!loaded || !port || !port->opened() || !project.handler())
        return -1.0;
    if (!waitUntil([port] {
            const auto* device = port->findChild<QCanBusDevice*>();
            return device && device->state() == QCanBusDevice::ConnectedState;
        }))
        return -1.0;
    BenchSignalReader reader;
    reader.onScalar = [&receipt](quint64 value) { receipt.take(quint8(value)); };
    if (!reader.attach(project.signal(QStringLiteral("byte0"))))
        return -1.0;
    std::unique_ptr<QCanBusDevice> peer = connectedDevice();
    return peer ? pump(*peer, receipt) : -1.0;
}

// The reference round: a bare QCanBusDevice that takes all waiting frames on
// every framesReceived.
double roundThroughBareDevice(Receipt& receipt)
{
    std::unique_ptr<QCanBusDevice> reader = connectedDevice();
    if (!reader)
        return -1.0;
    QObject::connect(reader.get(), &QCanBusDevice::framesReceived, [&] {
        const QVector<QCanBusFrame> frames = reader->readAllFrames();
        for (const QCanBusFrame& frame : frames)
            receipt.take(quint8(frame.payload().at(0)));
    });
    std::unique_ptr<QCanBusDevice> peer = connectedDevice();
    return peer ? pump(*peer, receipt) : -1.0;
}

void BM_CanBusRxIntoEightFieldMessage(benchmark::State& state)
{
    BenchRounds::measure(state, rounds, Receipt(), roundThroughBareDevice, roundThroughPort, &Receipt::inOrder,
                         "a round did not carry all frames", {"port", "bare", "frames/s", 1.0, "in_order"});
    PluginManager::unloadAll();
}
BENCHMARK(BM_CanBusRxIntoEightFieldMessage)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    // The interface makes the port's set-up widgets, which need a GUI
    // application; Qt's virtual CAN bus logs every client that comes and goes.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("qt.canbus.plugins.virtualcan.debug=false\n"
                                                    "qt.canbus.plugins.virtualcan.info=false"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}

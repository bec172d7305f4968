// The serial port's receive path: bytes a peer writes into one end of a socat
// pty pair, read by the real PCom_Basic "com" port (loaded from the plug-in
// folder) of a project-shaped interface, through an rx stream message into
// its char signal and on to an owner of that signal. The same run pumps the
// same bytes through a second pty pair into a bare QSerialPort reader; the
// rounds alternate, so both see the same machine. Both readers check every
// byte against what was sent.
#include "BenchByteReceipt.h"
#include "BenchRate.h"
#include "BenchRounds.h"
#include "PtyPair.h"

#include "BenchSignalReader.h"
#include "DataItem.h"
#include "PluginManager.h"
#include "Plugin_Com_Port.h"
#include "TestProject.h"

#include <QApplication>
#include <QRandomGenerator>
#include <QSerialPort>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

constexpr int warmUpBytes = 2 * 1024 * 1024;
constexpr int bytesPerRound = warmUpBytes + 16 * 1024 * 1024;
constexpr int rounds = 7;
constexpr int peerChunk = 16384;

using Receipt = BenchByteReceipt;

QByteArray randomBytes(int size)
{
    QRandomGenerator generator(7);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char& byte : bytes)
        byte = char(generator.bounded(256));
    return bytes;
}

// The peer writes the receipt's bytes as fast as the pty takes them while
// the event loop runs. The first warmUpBytes only settle the pair: a pair
// that sat idle while a project loaded starts slower for a while, whoever
// reads it. The rate is measured over the rest.
// Returns bytes per second, or a negative number when the reader did not get
// everything within a minute.
double pump(PtyPair& pty, Receipt& receipt)
{
    const QByteArray& sent = receipt.sent;
    qint64 offset = 0;
    BenchRate rate(warmUpBytes);
    while (receipt.received < sent.size()) {
        if (!rate.inTime())
            return -1.0;
        if (offset < sent.size())
            offset += pty.peerWrite(sent.constData() + offset, std::min<qint64>(peerChunk, sent.size() - offset));
        QApplication::processEvents();
        rate.received(receipt.received);
    }
    return rate.perSecond(receipt.received);
}

// One round through the port of a project-shaped interface; bytes per second.
double roundThroughPort(Receipt& receipt)
{
    PtyPair pty;
    if (!pty.start())
        return -1.0;
    TestProject project;
    const bool loaded = project.load(QStringLiteral(R"(<root>
  <signals><var name="rxText" type="char"/></signals>
  <interface>
    <port plugin="PCom_Basic::com" device="%1" baudrate="115200" connect="true"/>
    <messages>
      <message id="2" dir="rx" stream="true">
        <field name="rxText"/>
      </message>
    </messages>
  </interface></root>)")
                                         .arg(pty.portPath()));
    Plugin_Com_Port* port = project.port();
    if (!loaded || !port || !port->opened() || !project.handler())
        return -1.0;
    BenchSignalReader reader;
    reader.onBytes = [&receipt](const QByteArray& bytes) { receipt.take(bytes.constData(), bytes.size()); };
    if (!reader.attach(project.signal(QStringLiteral("rxText"))))
        return -1.0;
    return pump(pty, receipt);
}

// The reference round: a bare QSerialPort that reads whatever is there on
// every readyRead, into a buffer as large as the handler's.
double roundThroughBareSerialPort(Receipt& receipt)
{
    PtyPair pty;
    if (!pty.start())
        return -1.0;
    QSerialPort serial(pty.portPath());
    serial.setBaudRate(115200);
    if (!serial.open(QIODevice::ReadWrite))
        return -1.0;
    QByteArray buffer(16384, Qt::Uninitialized);
    QObject::connect(&serial, &QSerialPort::readyRead, [&] {
        for (;;) {
            const qint64 count = serial.read(buffer.data(), buffer.size());
            if (count <= 0)
                break;
            receipt.take(buffer.constData(), count);
        }
    });
    return pump(pty, receipt);
}

void BM_SerialPortRxIntoCharSignal(benchmark::State& state)
{
    const QByteArray sent = randomBytes(bytesPerRound);
    BenchRounds::measure(state, rounds, Receipt(sent), roundThroughBareSerialPort, roundThroughPort, &Receipt::exact,
                         "a round did not carry all bytes", {"port", "bare", "MB/s", 1e-6, "byte_exact"});
    PluginManager::unloadAll();
}
BENCHMARK(BM_SerialPortRxIntoCharSignal)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    // The plug-in's port makes its set-up widgets, which need a GUI
    // application.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}

// libFuzzer target for the Bb core's delivery of received messages into
// signals, past the link, on a project loaded from the real protocol
// plug-in. Five targets listen on ports 2 to 6 and write what they get into
// signals of different types (value messages of every size code, buffer
// messages, other identifiers). The input is a list of steps: a message to
// one of the ports, cut into well-formed frames with a sequence number the
// input picks and now and then a byte changed, raw bytes, or process ticks
// of the core. A crash, a sanitizer report or a hang is a finding.
#include "BbReference.h"
#include "FuzzHarness.h"
#include "Plugin_Protocol_Core.h"
#include "SignalFixtures.h"
#include "TestProject.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

const char* const projectText = R"xml(<project>
  <signals>
    <var type="char" name="rx"/><var type="char" name="tx"/>
    <var type="uint8" name="u8"/><var type="sint16" name="s16"/><var type="float" name="f"/>
    <var type="char" name="bytes"/>
    <var type="register" name="reg" data-size="16"><var type="bitfield" name="bf" data-size="4" offset="3"/></var>
  </signals>
  <protocolEngine>
    <protocol plugin="PProtocol_Basic::bb" name="bb" data-in="rx" data-out="tx">
      <target local-port="2" remote-port="1" signal-out="u8"/>
      <target local-port="3" remote-port="1" signal-out="s16"/>
      <target local-port="4" remote-port="1" signal-out="f"/>
      <target local-port="5" remote-port="1" signal-out="bytes"/>
      <target local-port="6" remote-port="1" signal-out="reg.bf"/>
    </protocol>
  </protocolEngine>
</project>)xml";

const char* const outputs[] = {"u8", "s16", "f", "bytes", "reg.bf"};

struct World
{
    ~World()
    {
        for (auto& reader : readers)
            reader.reset();
        rx.reset();
        tx.reset();
        project.reset();
    }
    std::unique_ptr<TestProject> project;
    std::unique_ptr<RecordingOwner> rx;
    std::unique_ptr<RecordingOwner> tx;
    std::unique_ptr<RecordingOwner> readers[5];
};

World* world = nullptr;
// Lives to the end: Qt's own statics are gone by the time exit handlers run.
QCoreApplication* application = nullptr;

void tick()
{
    // The slot by name: the plug-in's code is not linked in.
    QMetaObject::invokeMethod(world->project->core(), "onProcessTimer", Qt::DirectConnection);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    application = new QCoreApplication(*argc, *argv);
    world = new World;
    world->project = std::make_unique<TestProject>();
    if (!world->project->load(QString::fromLatin1(projectText)) || !world->project->core())
        std::abort();
    world->rx = std::make_unique<RecordingOwner>(QStringLiteral("rx"));
    world->tx = std::make_unique<RecordingOwner>(QStringLiteral("tx"));
    if (!world->rx->attach(world->project->signal(QStringLiteral("rx")))
        || !world->tx->attach(world->project->signal(QStringLiteral("tx"))))
        std::abort();
    for (int i = 0; i < 5; ++i) {
        world->readers[i] = std::make_unique<RecordingOwner>(QString::fromLatin1(outputs[i]));
        if (!world->readers[i]->attach(world->project->signal(QString::fromLatin1(outputs[i]))))
            std::abort();
    }
    deleteAtExit(world);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput input{data, size};
    while (input.size > 0) {
        const uint8_t op = input.next();
        switch (op % 4) {
        case 0:
        case 1: {
            // A message: identifier, length and data from the input.
            const int port = 2 + (op >> 2) % 6;
            const uint8_t kind = input.next();
            const std::uint16_t id = kind % 3 == 0   ? 0x1000
                                     : kind % 3 == 1 ? 0x1001
                                                     : input.next16();
            const int length = input.next() % 200;
            QByteArray bytes;
            while (bytes.size() < length && input.size > 0)
                bytes.append(char(input.next()));
            const int sequence = input.next() % 16;
            const uint8_t damage = input.next();
            for (BbReference::Frame frame : BbReference::frames(1, port, id, bytes)) {
                frame.header = BbReference::header(quint8(frame.header[1]), quint8(frame.header[2]),
                                                   quint8(frame.header[3]), BbReference::frameType(frame.header),
                                                   BbReference::ackCode(frame.header),
                                                   BbReference::ackSequence(frame.header), sequence, frame.payload);
                QByteArray wire = BbReference::wire(frame);
                if (damage >= 0xF0)
                    wire[damage % wire.size()] = char(input.next());
                world->rx->write(wire);
            }
            tick();
            break;
        }
        case 2: {
            QByteArray bytes;
            for (int i = op >> 2; i > 0 && input.size > 0; --i)
                bytes.append(char(input.next()));
            world->rx->write(bytes);
            break;
        }
        default:
            for (int i = 1 + (op >> 2) % 8; i > 0; --i)
                tick();
            break;
        }
    }
    // Drained, so that the next input starts on a link with nothing held.
    for (int i = 0; i < 64; ++i)
        tick();
    world->tx->byteArrays.clear();
    for (auto& reader : world->readers) {
        reader->values.clear();
        reader->floats.clear();
        reader->byteArrays.clear();
        reader->journal.clear();
    }
    world->rx->byteArrays.clear();
    world->rx->journal.clear();
    return 0;
}

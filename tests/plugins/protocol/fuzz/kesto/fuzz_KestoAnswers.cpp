// libFuzzer target for the Kesto core's answer path, on a project loaded
// from the real protocol plug-in. The input is a list of steps: requests on
// register, bitfield and plain signals, the register simulator's answers as
// they are or changed by the input (digits, cuts, swaps, doubles, drops),
// and raw bytes. Any broken rule aborts: a register request on the wire that
// is not the one outstanding request, an outstanding request without its
// answer timer, a queue beyond its bound, a history beyond two entries.
#include "FuzzHarness.h"
#include "KestoSimulator.h"
#include "PProtocol_Kesto_Core.h"
#include "Signal_PortIn.h"
#include "Signal_PortOut.h"
#include "Signal_PortOwner.h"
#include "TestProject.h"

#include <QCoreApplication>

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

using Core = PProtocol_Kesto_Core;

// Register requests begin with "R " or "W ", by which data-out recognises them; plain uses "G "
// and "P " and so passes unchecked. The register offsets 5, 6 and 133 fit in one byte, the range a
// memory step can address.
const char* const projectText = R"xml(<project>
  <signals>
    <var type="char" name="rx"/><var type="char" name="tx"/><var type="char" name="other"/>
    <var type="device" name="ecu">
      <var type="register" name="r05" data-size="16" offset="5">
        <var type="bitfield" name="low" data-size="4" offset="0"/>
      </var>
      <var type="register" name="r06" data-size="16" offset="6"/>
      <var type="register" name="r85" data-size="16" offset="133"/>
      <var type="uint16" name="plain" offset="300"/>
    </var>
  </signals>
  <protocolEngine>
    <protocol plugin="PProtocol_Basic::kesto" name="k" data-in="rx" data-out="tx" default-receive="other" eol="\n"
              get-timeout="600">
      <target apply-to="{register}|{bitfield}">
        <get send="R [mosiRx]\n"/>
        <set send="W [mosiTx]\n"/>
        <data receive="E (.*)" var="frame" signal="" set="" info="echo"/>
        <data receive="S (.*)" var="frame" signal="{device.name:ecu}" set="{:value}" info="spi-frame"/>
      </target>
      <target apply-to="{uint16:ecu\.plain}">
        <get send="G plain\n"/>
        <set send="P {:value}\n"/>
        <data receive="P=([0-9]+)" var="{:value}" signal="{device.name:ecu}\{.name:plain}" set="{:value}"/>
      </target>
    </protocol>
  </protocolEngine>
</project>)xml";

// The order matches World::requesters, so one index picks the signal and its port.
const char* const requestSignals[] = {"ecu.r05", "ecu.r06", "ecu.r85", "ecu.r05.low", "ecu.plain"};

// Reads and writes one signal the way a GUI item does; on data-out it checks
// each register request against the core's outstanding one.
class Port : public Signal_PortOwner
{
public:
    Port()
        : Signal_PortOwner(UpdateRule_onNewData, false)
    {
        echoEnabled = false;
    }
    ~Port() override
    {
        out.reset();
        in.reset();
    }
    bool attach(DataItem* signal)
    {
        in.reset(signal->createInputPort(this));
        out.reset(signal->createOutputPort(this));
        return in && out && in->setConnection(signal) && out->setConnection(signal);
    }
    bool connectInput(DataItem* signal) override { return in && in->setConnection(signal); }
    bool connectOutput(DataItem* signal) override { return out && out->setConnection(signal); }
    bool disconnectInput(DataItem*) override { return !in || in->setConnection(nullptr); }
    bool disconnectOutput(DataItem*) override { return !out || out->setConnection(nullptr); }
    void reload() override {}
    QString name() const override { return QStringLiteral("fuzz"); }
    int inputPortBufferDepth() override { return 0; }
    void receiveValue(Signal_PortIn*, quint64, bool) override {}
    void receiveValue(Signal_PortIn*, qint64, bool) override {}
    void receiveValue(Signal_PortIn*, float, bool) override {}
    // Collects the bytes for the simulator. Only the tx port is given a core, so the check below
    // runs on data-out and not on the other ports.
    void receiveValue(Signal_PortIn*, QByteArray bytes) override
    {
        sent += bytes;
        if (!core || (!bytes.startsWith("R ") && !bytes.startsWith("W ")))
            return;
        // The core must have entered a sent state and recorded the request before the bytes arrive
        // here. State_writeEchoed does not count: that write is still in progress, so a new
        // request then aborts.
        const int state = core->getCycleState();
        const bool outstanding = state == Core::State_readSent || state == Core::State_readResent
                                 || state == Core::State_writeSent;
        if (!outstanding || core->getLastRequest() != bytes)
            std::abort();
    }
    Signal_PortIn* inPort() override { return in.get(); }
    Signal_PortOut* outPort() override { return out.get(); }

    void write(quint64 number)
    {
        Signal_Data data;
        out->toSignalData(number, data);
        out->setValue(data);
    }
    void write(const QByteArray& bytes) { out->setValue(bytes); }

    std::unique_ptr<Signal_PortIn> in;
    std::unique_ptr<Signal_PortOut> out;
    Core* core = nullptr;
    QByteArray sent;
};

struct World
{
    ~World()
    {
        // The ports are connected to signals of the project, so they go before it.
        for (Port* port : {&tx, &rx, &requesters[0], &requesters[1], &requesters[2], &requesters[3], &requesters[4]}) {
            port->out.reset();
            port->in.reset();
        }
        project.reset();
    }

    std::unique_ptr<TestProject> project;
    Core* core = nullptr;
    Port tx;
    Port rx;
    Port requesters[5];
};

World* world = nullptr;
// Lives to the end: Qt's own statics are gone by the time exit handlers run.
QCoreApplication* application = nullptr;

void check(Core* core)
{
    if (core->getQueuedRequestCount() > Core::maxQueuedRequests || core->getHistory().size() > 2)
        std::abort();
    // Relies on State_idle being the lowest state and State_writeEchoed the highest.
    if (core->getCycleState() < Core::State_idle || core->getCycleState() > Core::State_writeEchoed)
        std::abort();
    // Works both ways: a waiting core without a running timer aborts, and so does an idle core
    // whose timer still runs.
    if ((core->getCycleState() != Core::State_idle) != core->getTimeoutTimer().isActive())
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    world = new World;
    application = new QCoreApplication(*argc, *argv);
    world->project = std::make_unique<TestProject>();
    if (!world->project->load(QString::fromLatin1(projectText)) || !world->project->core())
        std::abort();
    // The cast is unchecked, so the plugin row in projectText must keep naming the kesto kind.
    world->core = static_cast<Core*>(world->project->core());
    if (!world->tx.attach(world->project->signal(QStringLiteral("tx")))
        || !world->rx.attach(world->project->signal(QStringLiteral("rx"))))
        std::abort();
    // Set before the requesters attach, so that a request set off by attaching is checked too.
    world->tx.core = world->core;
    deleteAtExit(world);
    for (int i = 0; i < 5; ++i)
        if (!world->requesters[i].attach(world->project->signal(QString::fromLatin1(requestSignals[i]))))
            std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The core outlives each input, so what the last one left is worked off first, with empty
    // lines as answers. The loop makes at most maxQueuedRequests + 2 passes, so it ends even if
    // the core does not become idle.
    Core* core = world->core;
    Port& rx = world->rx;
    // Each input starts on an idle link with an empty queue.
    for (int i = 0; i <= Core::maxQueuedRequests + 1
                    && (core->getCycleState() != Core::State_idle || core->getQueuedRequestCount() > 0);
         ++i)
        rx.write(QByteArray("\n"));
    // Requests sent during that draining belong to the input before and must not reach the new
    // simulator.
    world->tx.sent.clear();

    KestoSimulator simulator;
    QList<QByteArray> answers;
    FuzzInput input{data, size};
    while (input.size > 0) {
        // A step takes an operation and an argument byte, and some read more. Three of the eight
        // operations deliver an answer, which gives answers more weight than a single case would.
        const uint8_t op = input.next();
        const uint8_t argument = input.next();
        switch (op % 8) {
        case 0: {
            // The argument picks the signal by its remainder and the direction by its top bit:
            // 0x83 is 131, 131 % 5 is 1, so it reads ecu.r06, while 0x01 writes it.
            Port& port = world->requesters[argument % 5];
            if (argument & 0x80)
                port.in->getSignal()->sendGetRequest();
            else
                port.write(quint64(input.next()) << 8 | input.next());
            break;
        }
        case 1:
        case 2:
        case 3: {
            // One request yields an "E" and an "S" line, but a step delivers only one, so the
            // others wait in answers. Clearing sent afterwards keeps a request from being answered
            // twice.
            for (const QByteArray& text : simulator.feed(world->tx.sent).split('\n'))
                if (!text.isEmpty())
                    answers.append(text);
            world->tx.sent.clear();
            if (answers.isEmpty())
                break;
            QByteArray text = answers.takeFirst();
            switch (argument % 8) {
            case 0:
                // Keeps the two-character prefix, so the line still counts as an echo or an SPI
                // frame. In "S ccwwwwww", 10 characters long, the index runs from 2 to 9; the size
                // test avoids a remainder by zero.
                if (text.size() > 2)
                    text[2 + input.next() % (text.size() - 2)] = char(input.next());
                break;
            case 1:
                // The + 1 lets the cut also leave the whole line.
                text.truncate(input.next() % (text.size() + 1));
                break;
            case 2:
                if (!answers.isEmpty())
                    answers.swapItemsAt(0, 0 + (input.next() % answers.size()));
                break;
            case 3:
                // The copy comes up again at the next answer step.
                answers.prepend(text);
                break;
            case 4:
                text.clear();
                break;
            default:
                break;
            }
            // The eol is added even to a cut or cleared text, so a dropped answer arrives as an
            // empty line. A changed byte may itself be "\n" and split the line in two.
            rx.write(text + "\n");
            break;
        }
        case 4: {
            // Raw bytes from the input, in one chunk.
            QByteArray bytes;
            for (int i = argument % 32; i > 0 && input.size > 0; --i)
                bytes.append(char(input.next()));
            rx.write(bytes);
            break;
        }
        case 5:
            // Only answers already made are lost; requests still in tx.sent get theirs at a later
            // step.
            answers.clear();
            break;
        case 6:
            simulator.memory[argument] = quint16(input.next() << 8 | input.next());
            break;
        default:
            // A silent target: the answer time-out frees the link.
            if (core->getCycleState() != Core::State_idle) {
                // Calls the slot directly, so the run need not wait for the 600 ms timer, and the
                // result can be checked on the next line.
                QMetaObject::invokeMethod(core, "onTimeout", Qt::DirectConnection);
                // After a time-out the core is either idle or has a request out, be it the old one
                // or the next, so an empty last request is an error.
                if (core->getCycleState() != Core::State_idle && core->getLastRequest().isEmpty())
                    std::abort();
            }
            break;
        }
        check(core);
    }
    return 0;
}

// The Kesto answer path against random traffic, seeded: random register and
// plain requests, answered by the simulator's lines as they are, mutated
// (hexadecimal digits changed, lines cut, swapped, doubled, dropped) or
// replaced by random bytes, with silent spells. After every step: a register
// request on the wire is always the one outstanding request, the answer
// timer runs while one is outstanding, the queue stays bounded, and silence
// brings the state back to 0 through the answer time-out.
//
// KESTO_FUZZ_STEPS (default 20000) and KESTO_FUZZ_SEED change the run.
#include "KestoFixture.h"
#include "KestoSimulator.h"

#include "PProtocol_Kesto_Core.h"

#include <random>

namespace {

using Core = PProtocol_Kesto_Core;

int environmentNumber(const char* name, int fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok ? value : fallback;
}

const char* const requestSignals[] = {"ecu.r05", "ecu.r06", "ecu.r85", "ecu.r05.low", "ecu.plain"};

} // namespace

TEST_F(KestoFixture, FuzzedAnswersKeepOneRequestAndABoundedQueue)
{
    const int steps = environmentNumber("KESTO_FUZZ_STEPS", 20000);
    std::mt19937 random(quint32(environmentNumber("KESTO_FUZZ_SEED", 29)));
    auto below = [&](int n) { return int(random() % quint32(n)); };

    ASSERT_TRUE(loadKesto(QStringLiteral(R"(get-timeout="60")")));
    Core* core = kesto();
    for (const char* path : requestSignals)
        owner(QString::fromLatin1(path));

    // Every register request on the wire is the outstanding one.
    int requestsOnWire = 0;
    QString violation;
    owner(QStringLiteral("tx")).whenReceived = [&] {
        const QByteArray bytes = owner(QStringLiteral("tx")).byteArrays.last();
        if (!bytes.startsWith("R ") && !bytes.startsWith("W "))
            return;
        ++requestsOnWire;
        const int state = core->getCycleState();
        const bool outstanding = state == Core::State_readSent || state == Core::State_readResent
                                 || state == Core::State_writeSent;
        if (violation.isEmpty() && (!outstanding || core->getLastRequest() != bytes))
            violation = QStringLiteral("%1 sent in state %2").arg(QString::fromLatin1(bytes)).arg(state);
    };

    KestoSimulator simulator;
    for (int address = 0; address < 0x100; ++address)
        simulator.memory[address] = quint16(random());
    QList<QByteArray> answers;
    int silences = 0;
    for (int step = 0; step < steps && violation.isEmpty(); ++step) {
        const int action = below(100);
        if (action < 25) {
            QString path = QString::fromLatin1(requestSignals[below(5)]);
            if (below(2) == 0)
                signal(path)->sendGetRequest();
            else
                owner(path).write(random());
        } else if (action < 85) {
            for (const QByteArray& text : simulator.feed(newlySent()).split('\n'))
                if (!text.isEmpty())
                    answers.append(text);
            QByteArray chunk;
            const int kind = below(10);
            if (answers.isEmpty() || kind == 0) {
                // Random bytes, now and then with line ends.
                const int length = below(24);
                for (int i = 0; i < length; ++i)
                    chunk.append(below(8) == 0 ? '\n' : char(random()));
            } else {
                QByteArray text = answers.takeFirst();
                if (kind == 1 && text.size() > 2) {
                    text[2 + below(text.size() - 2)] = "0123456789abcdefABCDEF g-x\xff"[below(27)];
                } else if (kind == 2 && answers.size() > 1) {
                    answers.swapItemsAt(0, 1);
                } else if (kind == 3) {
                    answers.prepend(text);
                } else if (kind == 4) {
                    text.clear();
                } else if (kind == 5) {
                    text.truncate(below(text.size() + 1));
                }
                chunk = text + "\n";
            }
            receive(chunk);
        } else if (action < 99) {
            answers.clear();
        } else if (below(4) == 0 && core->getCycleState() != Core::State_idle) {
            // A silent target: the answer time-out brings the state back to 0.
            ++silences;
            set(core, "get-timeout", QStringLiteral("0.01"));
            core->getTimeoutTimer().start();
            EXPECT_TRUE(waitFor([&] { return core->getCycleState() == Core::State_idle; })) << "step " << step;
            set(core, "get-timeout", QStringLiteral("60"));
        }
        ASSERT_LE(core->getQueuedRequestCount(), Core::maxQueuedRequests) << "step " << step;
        ASSERT_TRUE(core->getCycleState() >= Core::State_idle && core->getCycleState() <= Core::State_writeEchoed);
        ASSERT_EQ(core->getCycleState() != Core::State_idle, core->getTimeoutTimer().isActive()) << "step " << step;
        ASSERT_LE(core->getHistory().size(), 2);
    }
    EXPECT_TRUE(violation.isEmpty()) << violation.toStdString();
    EXPECT_GT(requestsOnWire, steps / 20);
    EXPECT_GT(silences, 0);
    std::printf("kesto fuzz: %d steps, %d register requests on the wire, %d silent spells\n", steps, requestsOnWire,
                silences);
}

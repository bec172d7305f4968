#ifndef BBPROJECTFIXTURE_H
#define BBPROJECTFIXTURE_H

#include "BbClock.h"
#include "ProtocolFixture.h"

#include <QString>

#include <cstdint>

#include <functional>

class PProtocol_Bb_Core;
class PProtocol_Bb_Target;

// A project with a Bb core made by the real plug-in, on the loopback byte
// stream that hands every frame back: target 0 sends "src" from port 1 to
// port 2, where target 1 writes it into "dst"; target 1 sends "back" to
// port 1, where target 0 writes it into "echo". The types of "src" and
// "dst" and extra target attributes come from the test. The core's link
// reads its deadlines from a clock the test drives: it stands still unless
// the test moves it, so no time-out passes while the test ticks by hand or
// the machine is slow, and one passes exactly where the test says.
class BbProjectFixture : public ProtocolFixture
{
protected:
    struct Layout
    {
        QString srcType = QStringLiteral("uint16");
        QString srcAttributes;
        QString dstType = QStringLiteral("uint16");
        QString dstAttributes;
        QString coreAttributes;
        QString sendingTarget; // extra attributes of target 0
    };

    static QString projectText(const Layout& layout);
    // Loads the project and hands the core's link the driven clock.
    bool load(const Layout& layout);

    PProtocol_Bb_Core* core() const;
    PProtocol_Bb_Target* target(int index) const;

    // Runs the event loop until the condition holds (runEventsUntil).
    static bool waitFor(const std::function<bool()>& done, int limitMs = 30000)
    {
        return runEventsUntil(done, limitMs);
    }

    // The process timer held back: each tick runs one process step by hand,
    // then runs the event loop until the loopback has handed back all the
    // step wrote, so that every step finds the bytes of the one before, as
    // on a wire that is never late, however the machine's timers run.
    void driveByHand();
    void tick(int count = 1);
    // Ticks until the condition holds; false after the limit in
    // milliseconds (a guard against a hang).
    bool tickUntil(const std::function<bool()>& done, int limitMs = 30000);

    // Moves the link's clock on.
    void advanceClock(std::int64_t milliseconds) { clock.advance(milliseconds); }

private:
    // Runs the event loop until the bytes written into "tx" have all come
    // back through "rx"; a failure of the test when they do not.
    void settleWire();
    static int byteCount(const QList<QByteArray>& arrays);

    BbClock clock = BbClock::driven();
};

#endif // BBPROJECTFIXTURE_H

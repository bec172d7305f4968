#ifndef BBPROJECTFIXTURE_H
#define BBPROJECTFIXTURE_H

#include "ProtocolFixture.h"

#include <QString>

#include <functional>

class PProtocol_Bb_Core;
class PProtocol_Bb_Target;

// A project with a Bb core made by the real plug-in, on the loopback byte
// stream that hands every frame back: target 0 sends "src" from port 1 to
// port 2, where target 1 writes it into "dst"; target 1 sends "back" to
// port 1, where target 0 writes it into "echo". The types of "src" and
// "dst" and extra target attributes come from the test.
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
    bool load(const Layout& layout);

    PProtocol_Bb_Core* core() const;
    PProtocol_Bb_Target* target(int index) const;

    // Runs the event loop until the condition holds (runEventsUntil).
    static bool waitFor(const std::function<bool()>& done, int limitMs = 10000)
    {
        return runEventsUntil(done, limitMs);
    }

    // The process timer held back: each tick runs one process step by hand
    // and lets the loopback hand back what was written.
    void driveByHand();
    void tick(int count = 1);
    // Ticks until the condition holds; false after the limit in
    // milliseconds (a guard against a hang).
    bool tickUntil(const std::function<bool()>& done, int limitMs = 10000);
};

#endif // BBPROJECTFIXTURE_H

/*
 * Merges reports of lost frames and bus state changes into log lines spaced by at least lineGapMs,
 * except when flush forces one early. Both report slots add to the held fields and call
 * lineOrHold, which either writes at once or arms the single-shot timer. The timer leads back
 * through logWhenDue to the same decision. writeLine alone composes the text, empties the held
 * fields and restarts the gap.
 */
#include "PeakCanReceiveReport.h"

#include "PeakCanPortDevice.h"
#include "Plugin_Com_Device.h"

#include <QElapsedTimer>
#include <QStringList>

#include <memory>

PeakCanReceiveReport::PeakCanReceiveReport(Clock clock, QObject* parent)
    : QObject(parent)
    , clock(std::move(clock))
{
    // The parameter of the same name has been moved from, so the member must be reached through
    // this.
    if (!this->clock) {
        auto started = std::make_shared<QElapsedTimer>();
        started->start();
        this->clock = [started] { return started->elapsed(); };
    }
    holdTimer.setSingleShot(true);
    connect(&holdTimer, &QTimer::timeout, this, &PeakCanReceiveReport::logWhenDue);
}

void PeakCanReceiveReport::framesLost(int droppedFrames, bool adapterOverrun)
{
    if (droppedFrames <= 0 && !adapterOverrun)
        return;
    // A negative count adds nothing, so it cannot cancel losses already held.
    heldDroppedFrames += qMax(droppedFrames, 0);
    if (adapterOverrun)
        ++heldAdapterOverruns;
    lineOrHold();
}

void PeakCanReceiveReport::busStateChanged(Plugin_Com_Port::Error state)
{
    // Only the latest state counts: the line tells where the bus is now.
    heldState = state;
    stateHeld = true;
    lineOrHold();
}

bool PeakCanReceiveReport::isHolding() const
{
    return stateHeld || heldDroppedFrames > 0 || heldAdapterOverruns > 0;
}

void PeakCanReceiveReport::lineOrHold()
{
    const qint64 now = clock();
    // anyLine lets the first report through at once: with lastLineAt still 0, a clock reading 200
    // would otherwise hold it back.
    if (!anyLine || now - lastLineAt >= lineGapMs) {
        writeLine();
        return;
    }
    // A running timer already aims at the right moment, as lastLineAt changes only in writeLine.
    // With the last line at 5000 and now 5300, it waits 700 ms.
    if (!holdTimer.isActive())
        holdTimer.start(int(lastLineAt + lineGapMs - now));
}

void PeakCanReceiveReport::logWhenDue()
{
    if (!isHolding())
        return;
    // Checks the clock again, so a timer that fires slightly early is rearmed for the remainder.
    lineOrHold();
}

void PeakCanReceiveReport::flush()
{
    if (isHolding())
        writeLine();
}

void PeakCanReceiveReport::writeLine()
{
    // A flush may come before the timer is due; stopping it leaves no stale wake-up.
    holdTimer.stop();
    if (!isHolding())
        return;
    QStringList parts;
    // Any loss makes the line a warning, even when the bus itself is back to NoError.
    bool trouble = heldDroppedFrames > 0 || heldAdapterOverruns > 0;
    if (stateHeld) {
        parts << stateText(heldState);
        trouble = trouble || heldState != PeakCanPortDevice::NoError;
    }
    if (heldDroppedFrames > 0)
        parts << QStringLiteral("%1 received frames lost (receive pool full)").arg(heldDroppedFrames);
    if (heldAdapterOverruns == 1)
        parts << QStringLiteral("frames lost in the adapter's receive queue");
    else if (heldAdapterOverruns > 1)
        parts << QStringLiteral("frames lost in the adapter's receive queue, %1 times").arg(heldAdapterOverruns);
    heldDroppedFrames = 0;
    heldAdapterOverruns = 0;
    stateHeld = false;
    anyLine = true;
    lastLineAt = clock();
    Plugin_Com_Device::log(trouble ? QvLog_Interface::Type_warning : QvLog_Interface::Type_info,
                           QStringLiteral("PCom_Pcan_Port(%1): %2").arg(channelName, parts.join(QStringLiteral("; "))));
}

QString PeakCanReceiveReport::stateText(Plugin_Com_Port::Error state)
{
    // The codes are the receive object's, beyond the core's empty enum.
    switch (int(state)) {
    case PeakCanPortDevice::NoError:
        return QStringLiteral("bus ok");
    case PeakCanPortDevice::BusLightError:
        return QStringLiteral("bus light");
    case PeakCanPortDevice::BusHeavyError:
        return QStringLiteral("bus heavy");
    case PeakCanPortDevice::BusPassiveError:
        return QStringLiteral("bus passive");
    case PeakCanPortDevice::BusOffError:
        return QStringLiteral("bus off");
    case PeakCanPortDevice::IllegalParameterError:
        return QStringLiteral("illegal parameter value");
    default:
        return QStringLiteral("unknown bus error");
    }
}

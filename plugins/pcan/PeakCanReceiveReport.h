#ifndef PEAKCANRECEIVEREPORT_H
#define PEAKCANRECEIVEREPORT_H

#include "Plugin_Com_Port.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

// Tells the log what goes wrong on a PCAN port's receive side: frames lost
// (to a full receive pool or in the adapter) and changes of the bus state.
// A bus in trouble can report every burst, so a port writes at most one
// line a second: what comes in between is held and counted, and the next
// line, written by a timer once its second has come, tells all of it.
class PeakCanReceiveReport : public QObject
{
    Q_OBJECT

public:
    // Milliseconds of a monotonic clock; the default one unless a test
    // brings its own.
    using Clock = std::function<qint64()>;
    // The shortest time between two lines of one port.
    static constexpr qint64 lineGapMs = 1000;

    explicit PeakCanReceiveReport(Clock clock = Clock(), QObject* parent = nullptr);

    // The channel the lines name, set as the port opens.
    void setChannelName(const QString& name) { channelName = name; }

    // Writes the held line now, whether its second has come or not: the
    // connection ends and its counts go with it.
    void flush();
    // Whether something waits for its line.
    bool isHolding() const;

    // The words for a bus state (an error code of PeakCanPortDevice).
    static QString stateText(Plugin_Com_Port::Error state);

public slots:
    void framesLost(int droppedFrames, bool adapterOverrun);
    void busStateChanged(Plugin_Com_Port::Error state);
    // Writes the held line once its second has come; else waits on.
    void logWhenDue();

private:
    void lineOrHold();
    void writeLine();

    Clock clock;
    QTimer holdTimer;
    QString channelName;
    bool anyLine = false;
    qint64 lastLineAt = 0;
    // What the next line tells.
    qint64 heldDroppedFrames = 0;
    int heldAdapterOverruns = 0;
    bool stateHeld = false;
    Plugin_Com_Port::Error heldState = Plugin_Com_Port::Error(0);
};

#endif // PEAKCANRECEIVEREPORT_H

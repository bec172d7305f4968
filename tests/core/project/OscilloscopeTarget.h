#ifndef OSCILLOSCOPETARGET_H
#define OSCILLOSCOPETARGET_H

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QVector>
#include <QtGlobal>

#include <functional>

// A stand-in for the oscilloscope firmware of a target, for tests: it hears
// the item's commands and answers the way a target does, with byte code of
// its own (it shares nothing with the item's codec, so a fault in one shows
// as a disagreement with the other).
//   refresh: a state reply, one signal info reply per signal, one
//            assignment reply per channel;
//   control: takes the settings and Run/Single, answers nothing;
//   assign:  takes the signal (an unknown one leaves the channel as it was)
//            and confirms the channel's signal;
// and, while running, acquire() gives one acquisition: `depth` samples of
// every channel with a signal, in blocks of 48 with their first index; the
// last block of a single shot carries the flag and stops the target.
class OscilloscopeTarget
{
public:
    using Wave = std::function<float(quint32 index)>;

    explicit OscilloscopeTarget(int channelCount = 2);

    void addSignal(quint16 id, const QByteArray& name, Wave wave);

    // The replies to one command, in the order the target sends them;
    // anything that is not a whole command gets no answer.
    QList<QByteArray> answer(const QByteArray& command);
    // Empty while not running.
    QList<QByteArray> acquire();

    bool running = false;
    bool single = false;
    int mode = 1;
    int slope = 1;
    float level = 0.5f;
    float period = 0.001f;
    quint32 depth = 240;
    quint16 interval = 1;
    quint16 triggerChannel = 0;
    int channelCount;

    QVector<quint16> assigned;  // signal per channel, 255: none
    // The values each channel got in the last acquisition.
    QMap<quint16, QVector<float>> lastAcquisition;
    int acquisitions = 0;
    QList<QByteArray> commands;  // every command heard, whole or not

    QByteArray stateReply() const;
    QByteArray signalInfoReply(quint16 id) const;
    QByteArray assignmentReply(quint16 channel) const;

private:
    struct TargetSignal
    {
        quint16 id;
        QByteArray name;
        Wave wave;
    };
    const TargetSignal* findSignal(quint16 id) const;

    QList<TargetSignal> targetSignals;
};

#endif // OSCILLOSCOPETARGET_H

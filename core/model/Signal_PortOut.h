#ifndef SIGNAL_PORTOUT_H
#define SIGNAL_PORTOUT_H

#include "Signal_Data.h"
#include "Signal_Port.h"
#include "qvkavrio_export.h"

#include <QByteArray>
#include <QString>

// An owner's connection for writing one signal. A write stores the value in
// the signal, keeps a register and its fields in step, fires the match
// events, hands the record to every permitted input port at once and, when
// asked, echoes it to the writers. The typed subclasses turn the owner's
// native values into records.
class QVKAVRIO_EXPORT Signal_PortOut : public Signal_Port
{
public:
    explicit Signal_PortOut(Signal_PortOwner* owner);

    // Nothing in the base; the typed ports report the default to the owner.
    void reset() override;
    // As Signal_PortIn::setConnection, on the signal's producer list; an
    // owner that is a unique producer registers itself with the signal.
    bool setConnection(DataItem* signal) override;
    // A port deleted while still connected takes itself out of the signal's
    // list first.
    ~Signal_PortOut() override;

    // Native value -> record; nothing in the base.
    virtual void toSignalData(quint64 value, Signal_Data& data);
    virtual void toSignalData(qint64 value, Signal_Data& data);
    virtual void toSignalData(bool value, Signal_Data& data);
    virtual void toSignalData(float value, Signal_Data& data);
    virtual void toSignalData(QString text, Signal_Data& data);
    // A value written into the signal, handed back to this writer.
    virtual void echo(Signal_Data& data) = 0;
    virtual void echo(QByteArray& bytes);

    // Writes into the connected signal (nothing when unconnected). The
    // caller's record itself goes to the consumers and writers, which only
    // read it, so it must be the caller's own (a local), not one that a
    // receiver may replace or delete, such as a signal's or a port's record.
    // A const record or a temporary is written through a copy.
    void setValue(Signal_Data& data);
    void setValue(const Signal_Data& data);
    void setValue(QByteArray bytes);
    // The typed port converts the text; whatever it gives is written.
    void setValue(QString text);

    // The two write paths, also used without a port by code that writes a
    // signal on the user's behalf. A null signal is ignored.
    static void setValueAsByteArray(DataItem* signal, Signal_Data& data, bool raiseChange, bool echo,
                                    Signal_PortOwner* producer);
    static void setValueAsScalar(DataItem* signal, Signal_Data& data, bool raiseChange, bool echo,
                                 Signal_PortOwner* producer);

    // The owner's auto-get answers for the connected signal.
    bool hasAutoGet();
    bool isAutoGetEnabled();
    bool setAutoGetEnabled(bool enabled);
    bool sendGetRequest();

    // A write through this port asks the signal to echo it to the writers.
    bool echoEnabled = true;

private:
    void unlinkFromSignal();
};

#endif // SIGNAL_PORTOUT_H

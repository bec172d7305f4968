#ifndef KESTOFIXTURE_H
#define KESTOFIXTURE_H

#include "GenericFixture.h"

#include <functional>

class PProtocol_Kesto_Core;

// A project with a Kesto core made by the real plug-in, loaded from project
// text. The device "ecu" holds the registers r05 (with the bitfield "low"),
// r06, r85 (at 0x85) and far (at 0x10005), and the plain uint16 "plain". Registers and
// bitfields are read with "R <frame>" and written with "W <frame>"; the
// target's echo lines are "E <frame>", its SPI-frame lines "S <frame>";
// "plain" is written as "P <value>", requested with "G plain" and answered
// with "P=<value>".
class KestoFixture : public GenericFixture
{
protected:
    // The protocol's attributes besides the standard ones (get-timeout 5 s
    // unless given), and the spi-frame data's signal path.
    bool loadKesto(const QString& attributes = QString(), const QString& spiSignal = QStringLiteral("{device.name:ecu}"));
    static QString kestoProject(const QString& attributes, const QString& spiSignal, const QString& interface = QString());

    PProtocol_Kesto_Core* kesto() const;
    // One line from the target, eol added.
    void line(const QByteArray& text) { receive(text + "\n"); }
    // What went to data-out since the last call.
    QByteArray newlySent();
    // Writes a value into a signal as a GUI item would.
    void write(const char* path, quint64 value) { owner(QString::fromLatin1(path)).write(value); }
    // Values that reached the signal from the protocol.
    const QVector<quint64>& valuesOf(const char* path) { return owner(QString::fromLatin1(path)).values; }

    // Runs the event loop until the condition holds (runEventsUntil).
    static bool waitFor(const std::function<bool()>& done, int limitMs = 30000)
    {
        return runEventsUntil(done, limitMs);
    }

private:
    // Values of data-out already handed out by newlySent.
    int sentOffset = 0;
};

#endif // KESTOFIXTURE_H

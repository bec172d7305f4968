#ifndef PCOM_NETWORKPORT_H
#define PCOM_NETWORKPORT_H

#include "PCom_Port.h"

#include <QAbstractSocket>
#include <QHostAddress>
#include <QVariant>

#include <functional>


// What the TCP server, TCP client and UDP client ports share: they move
// bytes without identifiers; their rows are writable only while closed; a
// property write returns at once when the value is unchanged; port numbers
// and addresses are checked before use; and a TCP socket is written through
// a PCom_PeerWriter, which bounds its queue and writes values whole.
//
// No network session is opened before the network is used; the session
// step ends at once ("Session opened"). No platform of Qt 5.15 needs one,
// and asking Qt's bearer layer whether one does starts a thread for the
// whole process that Qt stops only as the program ends, waiting at most five
// seconds: on a loaded machine the thread is left behind, or runs on while
// the exit takes down what it uses.
//
// Where a kind reports is its own choice (report): the server writes to the
// device log, the clients to Qt's message log. The lines of lost data go to
// Qt's message log for every kind.
class PCom_NetworkPort : public PCom_Port
{
    Q_OBJECT

public:
    PCom_NetworkPort(Plugin_Com_Device* device, const QString& kind);

    // A port number row as it was last set: the number, or the text it was
    // given when that names no port. A refused text reads back as given and
    // refuses every open, so the port never falls back to the number it had
    // before (0 would let the system choose one).
    struct PortNumber
    {
        quint16 number = 0;
        bool valid = true;
        QString refusedText;

        QVariant value() const { return valid ? QVariant(int(number)) : QVariant(refusedText); }
    };

    // Bytes carry no identifier: the identifier family does nothing.
    int writeRawData(const char* data, int length, unsigned int id) override;
    int writeByteStream(const char* data, int length, unsigned int id) override;
    int readRawData(char* data, int maxLength, unsigned int* id) override;
    int readByteStream(char* data, int maxLength, unsigned int* id) override;
    int writeRawData(const char* data, int length) override;
    int readRawData(char* data, int maxLength) override;
    using Plugin_Com_Port::readByteStream;
    using Plugin_Com_Port::writeByteStream;
    bool isIdBased() override;

    // The address a text names: "localhost" is the IPv4 loopback, anything
    // else must be an address literal. Null for text that is none (an empty
    // text included).
    static QHostAddress parseAddress(const QString& text);
    // The port number a value names: a decimal number from 0 to 65535.
    static bool parsePortNumber(const QVariant& value, quint16& port);
    // The line for a socket error: the kind's own text for a remote close,
    // fixed texts for an unknown host and a refusal, else the socket's
    // error string.
    static QString socketErrorText(QAbstractSocket::SocketError socketError, const QString& remoteHostClosed,
                                   const QString& errorString);
    // The words that name a peer in the lines of lost data.
    static QString peerText(const QString& address, quint16 port);

protected:
    // One line at the kind's place: info, warning, critical or debug.
    virtual void report(QtMsgType type, const QString& text) const = 0;

    // Appends a row valid from 2.12 on with the given file flags, and takes
    // the validator (null for none).
    KavrioProperty* appendNetworkRow(const QString& name, KavrioProperty::InputType inputType,
                                     const QString& defaultValue, bool mandatory, bool omitIfDefault,
                                     const QString& doc, QValidator* validator = nullptr);
    // The property write: an unchanged value is returned at once; otherwise
    // the debug line "<class>(<debugName>)::setKavrioProperty(...) " when a
    // debugName is given, then apply, then raiseDataChanged; returns the
    // value as it now reads.
    QVariant writeProperty(const QString& name, const QVariant& value, const QString& debugName,
                           const std::function<void()>& apply);
    // Sets port from a row's value; a value that is no port number is
    // refused with an error naming it and kept as the refused text.
    bool takePortNumber(const QString& name, const QVariant& value, PortNumber& port);
    // Rows other than "plugin" and "connect" are writable while closed.
    void updatePropertiesState();
    // The line for a write that fell short: the bytes not sent (all of them
    // after a failure, -1).
    void reportShortWrite(int length, qint64 written) const;

    const QString kindName;
};

#endif // PCOM_NETWORKPORT_H
